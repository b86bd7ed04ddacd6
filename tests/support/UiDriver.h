#pragma once
// The UI driver for tests that link plat_ui (tools/uidriver/UiDriverCore.h, which the order
// demo shares), with a PNG of the screen for a test: UiTest writes one when a test fails (into
// outputDir(): $TUKA_TEST_OUTPUT, else the build folder's test-output).
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "UiDriverCore.h"
#include "platform/device/AddressBook.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/WebView.h"
#include "support/PlatformTest.h"

namespace tuka::test {

class UiDriver : public tuka::uidriver::UiDriverCore {
public:
    // A PNG of the screen; answers the path ("" on failure).
    static std::string writeScreen(const std::string& name) {
        const std::string path = outputDir() + "/" + name + ".png";
        return plat::render::writeScreenPng(path) ? path : std::string();
    }
};

// Pixels inside r (points, at scale 2) that differ from the colour at r's top-left corner.
inline int inkIn(const plat::PixelBuffer& px, plat::Rect r) {
    int count = 0;
    int x0 = static_cast<int>(r.x() * 2), y0 = static_cast<int>(r.y() * 2);
    std::uint32_t bg = px.argb[static_cast<size_t>(y0) * px.width + x0];
    for (int y = y0; y < static_cast<int>(r.maxY() * 2); ++y)
        for (int x = x0; x < static_cast<int>(r.maxX() * 2); ++x)
            if (px.argb[static_cast<size_t>(y) * px.width + x] != bg) ++count;
    return count;
}

// Fixture: PlatformTest plus a fresh application, and a screen PNG when the test failed.
class UiTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        plat::Device::current().reset();
        plat::Application::shared().reset();
        plat::TouchDispatcher::shared().reset();
        plat::AlertView::dismissAll();
        plat::ActionSheet::dismissAll();
        plat::OutsidePrompt::dismissAll();
        plat::SdkAnswers::shared().reset();
        plat::AddressBook::shared().reset();
        plat::Keyboard::reset();
        plat::WebView::setLoadResponder({});
        plat::ViewAnimation::clearRecords();
        // A loaded machine (or the sanitizers) may draw a page slower than a frame: screens
        // taken by tests wait for the page process's pixels. Its own tests set tighter limits.
        plat::PageProcess::Limits generous;
        generous.loadSeconds = 60;
        generous.frameBudget = 30;
        generous.drawSeconds = 60;
        plat::PageProcess::shared()->setLimits(generous);
    }
    void TearDown() override {
        if (HasFailure()) {
            auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            std::string path = UiDriver::writeScreen(name);
            if (!path.empty()) std::fprintf(stderr, "screen of the failed test: %s\n", path.c_str());
        }
        plat::AlertView::dismissAll();
        plat::ActionSheet::dismissAll();
        plat::OutsidePrompt::dismissAll();
        plat::SdkAnswers::shared().reset();
        plat::Keyboard::reset();
        plat::WebView::setLoadResponder({});
        plat::TouchDispatcher::shared().reset();
        plat::Application::shared().reset();
        PlatformTest::TearDown();
    }
    UiDriver ui;
};

}  // namespace tuka::test

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "support/UiDriver.h"

using plat::Rect;
using tuka::test::UiDriver;

namespace {

class Toasts : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        main_ = plat::Window::create();
        main_->makeKeyAndVisible();
        center()->removeAllPrompt();
        center()->keyboardWillDisappear({});
        TKSoundHook::setPlayer([this](const std::string& name) {
            std::lock_guard lock(mutex_);
            sounds_.push_back({name, std::this_thread::get_id()});
        });
    }
    void TearDown() override {
        TKSoundHook::setPlayer({});
        center()->removeAllPrompt();
        if (auto box = TKAlertView::current()) box->cancelClicked(*plat::Button::create());
        UiTest::TearDown();
    }
    static std::shared_ptr<PromptCenter> center() { return PromptCenter::sharedInstance(); }
    static std::shared_ptr<::AlertView> box() { return center()->alertView(); }
    // The text of the box while it is in a window (fading or not); "" when it is in none.
    static std::string showing() {
        auto b = box();
        if (!b || !b->window()) return {};
        return b->labelTip()->displayedText();
    }
    std::vector<std::string> soundNames() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (auto& s : sounds_) out.push_back(s.first);
        return out;
    }

    std::shared_ptr<plat::Window> main_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::thread::id>> sounds_;
};

// Three fit in the queue (the one on screen counts); more are dropped. Each shows 1.5 s, then
// the last fades out in 0.5 s.
TEST_F(Toasts, ARowBeyondTheLimitShowsEachForItsTime) {
    center()->addType(1, "发送失败");
    center()->addType(2, "请先登录");
    center()->addType(0, "已保存");
    center()->addType(2, "被丢掉");  // a fourth while three wait
    EXPECT_EQ(center()->mutableArrayData().size(), 3u);
    EXPECT_EQ(showing(), "发送失败");  // up before the add returned
    EXPECT_EQ(soundNames(), std::vector<std::string>{"error"});

    struct Step {
        double advance;
        const char* shown;
        const char* add = nullptr;
    };
    const std::vector<Step> steps = {
        {1.49, "发送失败"},
        {0.01, "请先登录"},          // 1.5
        {0.10, "请先登录", "又来一条"},  // 1.6: a place is free again
        {1.39, "请先登录"},
        {0.01, "已保存"},            // 3.0
        {1.50, "又来一条"},           // 4.5
        {1.49, "又来一条"},
        {0.01, "又来一条"},           // 6.0: fading out, still in its window
        {0.49, "又来一条"},
        {0.01, ""},                   // 6.5: gone
    };
    double t = 0;
    for (const auto& s : steps) {
        UiDriver::advance(s.advance);
        t += s.advance;
        if (s.add) center()->addType(2, s.add);
        EXPECT_EQ(showing(), s.shown) << "at " << t;
    }
    EXPECT_FALSE(center()->isShow());
    EXPECT_TRUE(center()->mutableArrayData().empty());
    bool fadedLinearly = false;
    for (auto& r : plat::ViewAnimation::recordsFor(box().get()))
        fadedLinearly |= r.property == "alpha" && r.duration == 0.5 && r.curve == plat::AnimationCurve::Linear;
    EXPECT_TRUE(fadedLinearly);
    // Only the failure that went up through a fade-in played its sound; the next ones replace
    // the content of the box on screen.
    EXPECT_EQ(soundNames(), std::vector<std::string>{"error"});
}

TEST_F(Toasts, FadesInUnlessAskedNotTo) {
    center()->addType(2, "无动画", false);
    EXPECT_FLOAT_EQ(box()->alpha(), 1);
    for (auto& r : plat::ViewAnimation::recordsFor(box().get())) EXPECT_EQ(r.duration, 0) << r.property;
    center()->removeAllPrompt();

    plat::ViewAnimation::clearRecords();
    center()->addType(2, "有动画");
    bool fadeIn = false;
    for (auto& r : plat::ViewAnimation::recordsFor(box().get()))
        fadeIn |= r.property == "alpha" && r.duration == 0.5;
    EXPECT_TRUE(fadeIn);
}

TEST_F(Toasts, IconAndTextByType) {
    struct Case {
        int type;
        const char* icon;  // "" for text only
    };
    const Case cases[] = {{0, "common_success_prompt_box_checkmark"},
                          {1, "common_no_success_prompt_box_exclamation_mark"},
                          {2, ""},
                          {3, "common_success_prompt_box_checkmark"},
                          {4, "common_no_success_prompt_box_exclamation_mark"},
                          {9, ""}};
    for (const auto& c : cases) {
        sounds_.clear();
        center()->addType(c.type, "一行字");
        auto b = box();
        ASSERT_TRUE(b && b->window()) << c.type;
        EXPECT_EQ(b->bounds(), Rect(0, 0, 140, 140));
        EXPECT_EQ(b->layer().cornerRadius(), 7);
        const bool icon = *c.icon != 0;
        EXPECT_EQ(b->imageViewTip()->isHidden(), !icon) << c.type;
        if (icon) {
            EXPECT_EQ(UiDriver::imageName(b->imageViewTip()->image()), c.icon) << c.type;
            EXPECT_EQ(b->imageViewTip()->frame(), Rect(41, 23, 58, 58));
            EXPECT_EQ(b->labelTip()->frame(), Rect(0, 85, 140, 46));
        } else {
            EXPECT_EQ(b->labelTip()->frame(), Rect(0, 0, 140, 140));  // centred over the box
        }
        const bool failure = c.type == 1 || c.type == 4;
        EXPECT_EQ(soundNames(), failure ? std::vector<std::string>{"error"} : std::vector<std::string>{}) << c.type;
        center()->removeAllPrompt();
    }
}

TEST_F(Toasts, PlacementByKeyboardAlertBoxAndHostView) {
    center()->addType(2, "没有键盘");
    EXPECT_EQ(box()->frame(), Rect(90, 165, 140, 140));
    EXPECT_EQ(box()->window(), main_);

    // A toast on screen moves when the keyboard comes and goes.
    UiDriver::showKeyboard();
    EXPECT_EQ(box()->frame(), Rect(90, 80, 140, 140));
    center()->removeAllPrompt();
    center()->addType(2, "键盘在");
    EXPECT_EQ(box()->frame(), Rect(90, 80, 140, 140));
    UiDriver::hideKeyboard();
    UiDriver::runUntilIdle();
    EXPECT_EQ(box()->frame(), Rect(90, 165, 140, 140));
    center()->removeAllPrompt();

    // While an alert box is up the toast goes into its window, above the dimmed card.
    ASSERT_TRUE(TKAlertView::showWithTitle("", "请给我们更多动力", {}, "确定", std::nullopt));
    center()->addType(1, "在提示框之上");
    auto alert = TKAlertView::current();
    EXPECT_EQ(box()->window(), alert);
    EXPECT_EQ(alert->subviews().back(), box());
    EXPECT_EQ(showing(), "在提示框之上");
    center()->removeAllPrompt();
    alert->cancelClicked(*plat::Button::create());

    // A host view centres the box on itself.
    auto host = plat::View::create({0, 0, 320, 400});
    center()->addType(0, "居中", host, true);
    EXPECT_EQ(box()->frame(), Rect(90, 130, 140, 140));
    EXPECT_EQ(box()->window(), main_);
    center()->removeAllPrompt();
    // Without a message the entry keeps its type alone: no host view, an empty label.
    center()->addType(0, std::nullopt, host, true);
    EXPECT_EQ(box()->frame(), Rect(90, 165, 140, 140));
    EXPECT_EQ(box()->labelTip()->displayedText(), "");
    EXPECT_FALSE(box()->imageViewTip()->isHidden());
}

TEST_F(Toasts, AnAddFromAWorkerThreadShowsOnTheMainThread) {
    std::thread worker([] { PromptCenter::sharedInstance()->addType(1, "网络不给力"); });
    worker.join();
    EXPECT_EQ(showing(), "");  // nothing touched off the main thread
    UiDriver::runUntilIdle();
    EXPECT_EQ(showing(), "网络不给力");
    ASSERT_EQ(sounds_.size(), 1u);
    EXPECT_EQ(sounds_[0].second, std::this_thread::get_id());

    // Many at once from many threads: the queue keeps its limit.
    center()->removeAllPrompt();
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([i] {
            for (int j = 0; j < 5; ++j) PromptCenter::sharedInstance()->addType(2, std::to_string(i * 10 + j));
        });
    for (auto& w : workers) w.join();
    UiDriver::runUntilIdle();
    EXPECT_EQ(center()->mutableArrayData().size(), 3u);
    EXPECT_TRUE(center()->isShow());
}

TEST_F(Toasts, RemoveAllTakesTheBoxAtOnceAndALateFadeLeavesTheNextOneAlone) {
    center()->addType(2, "第一条");
    center()->addType(2, "第二条");
    center()->removeAllPrompt();
    EXPECT_EQ(box()->window(), nullptr);
    EXPECT_TRUE(center()->mutableArrayData().empty());
    EXPECT_FALSE(center()->isShow());
    EXPECT_EQ(center()->timer(), nullptr);

    center()->addType(2, "淡出中");
    UiDriver::advance(1.5);  // the fade-out runs until 2.0
    UiDriver::advance(0.2);
    center()->removeAllPrompt();
    center()->addType(2, "新的一条");
    UiDriver::advance(0.4);  // past the end of the cut fade
    EXPECT_EQ(showing(), "新的一条");
    UiDriver::advance(1.1);  // its own 1.5 s are up: now it fades
    UiDriver::advance(0.5);
    EXPECT_EQ(showing(), "");
}

}  // namespace

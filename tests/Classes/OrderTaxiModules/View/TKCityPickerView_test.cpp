/*
 * Drives the city picker panel on a real window through the UI driver and records, in order, what
 * its delegate hears. The fixture puts a three-city panel on screen before each test. The tests
 * then check the wheel's titles and column width, and that confirming reports the selected city
 * while cancelling reports a cancel. They also check that only an exact name moves the selection,
 * and that an absent or empty list offers no rows and confirms no city.
 */
#include "Classes/OrderTaxiModules/View/TKCityPickerView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

// Builds a city holding only an id and a name, which is all the picker's titles and name matching
// read.
std::shared_ptr<TKCityModel> city(const std::string& id, const std::string& name) {
    auto model = std::make_shared<TKCityModel>();
    model->setID(id);
    model->setName(name);
    return model;
}

class CityRecorder : public TKCityPickerDelegate {
public:
    std::vector<std::string> heard;  // the confirmed city's name, "<none>", or "cancel"
    void cityPickerViewCancel(TKCityPickerView&) override { heard.push_back("cancel"); }
    void cityPickerView(TKCityPickerView&, const std::shared_ptr<TKCityModel>& c) override {
        heard.push_back(c ? c->name().value_or("") : "<none>");
    }
};

class CityPickerTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        // The frame at y 308 with height 260 puts the panel at the bottom of a 568-point-tall
        // screen; rows 0, 1 and 2 are the three cities in list order.
        panel = TKCityPickerView::create({0, 308, 320, 260},
                                         TKCityPickerView::CityList{city("1", "北京"), city("2", "上海"), city("3", "广州")});
        panel->setDelegate(recorder);
        window->addSubview(panel);
        // Layout has to run before tapText can find the panel's buttons on screen.
        UiDriver::layout();
    }
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKCityPickerView> panel;
    std::shared_ptr<CityRecorder> recorder = std::make_shared<CityRecorder>();
};

TEST_F(CityPickerTest, ConfirmingDeliversTheSelectedCity) {
    EXPECT_TRUE(panel->hasValidCityData());
    // titleForRow takes (row, component), so this is the second city in the only column.
    EXPECT_EQ(panel->pickerView()->titleForRow(1, 0), "上海");
    EXPECT_EQ(panel->pickerView()->componentRect(0).width(), TKCityPickerView::kColumnWidth);
    // Nothing chosen yet: the first city.
    ASSERT_TRUE(UiDriver::tapText("确定"));
    // Spins column 0 to row 2, the third city, which the next confirm reports; the three taps
    // produce the expected first-city, third-city, cancel sequence.
    UiDriver::spinPicker(*panel->pickerView(), 0, 2);
    ASSERT_TRUE(UiDriver::tapText("确定"));
    ASSERT_TRUE(UiDriver::tapText("取消"));
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"北京", "广州", "cancel"}));
}

TEST_F(CityPickerTest, OnlyAnExactNameMovesTheSelection) {
    struct Case {
        std::optional<std::string> name;
        int row;
    };
    // Each case starts from row 1.
    for (const Case& c : {Case{"广州", 2}, Case{"设置城市", 1}, Case{"广州市", 1}, Case{"广", 1}, Case{"", 1},
                          Case{std::nullopt, 1}}) {
        SCOPED_TRACE(c.name.value_or("<absent>"));
        // Every case is reset to row 1 first, so a name that moves nothing shows row 1 rather than
        // the row the previous case left.
        panel->pickerView()->selectRow(1, 0, false);
        // Only the first case, an exact match, moves to row 2; a name not in the list, a longer
        // name, a prefix, an empty name and an absent one all leave row 1.
        panel->setCurrentCity(c.name);
        EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), c.row);
    }
}

TEST_F(CityPickerTest, AnEmptyOrMissingListOffersNothingAndConfirmsNoCity) {
    // Runs once with an absent list and once with an empty one; the test expects both to behave
    // the same.
    for (auto list : {std::optional<TKCityPickerView::CityList>{}, std::optional(TKCityPickerView::CityList{})}) {
        panel->updateCityData(list);
        EXPECT_FALSE(panel->hasValidCityData());
        EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 0);
        // A name that was in the earlier list cannot select anything once the list is empty, so
        // the confirm that follows reports a null city.
        panel->setCurrentCity(std::string("北京"));
        ASSERT_TRUE(UiDriver::tapText("确定"));
    }
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"<none>", "<none>"}));
    // A new list after the empty one refills the wheel, so the panel recovers from the empty
    // state.
    panel->updateCityData(TKCityPickerView::CityList{city("9", "深圳")});
    EXPECT_EQ(panel->pickerView()->titleForRow(0, 0), "深圳");

    // Before system 7 the titles were pushed right by sixteen spaces.
    plat::Device::current().setSystemVersion("6.1");
    // Titles are only re-read on reload, so the older system version takes effect here and the
    // title gains sixteen leading spaces.
    panel->pickerView()->reloadAllComponents();
    EXPECT_EQ(panel->pickerView()->titleForRow(0, 0), std::string(16, ' ') + "深圳");
}

}  // namespace

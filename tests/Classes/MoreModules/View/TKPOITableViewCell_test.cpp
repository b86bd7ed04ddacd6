/*
 * Checks the address picker's row cell and its empty-search view by what they show: colours, cell
 * style, label frames and the title and detail texts a candidate gets from its source, the cell's
 * picker type and whether it sits in the history. Each test builds its cells through cellOfType
 * and its candidates through candidate, then reads the labels back.
 */
#include "Classes/MoreModules/View/TKPOITableViewCell.h"

#include <gtest/gtest.h>

#include "Classes/MoreModules/View/TKPoiSearchEmptyView.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiTest;

class TKPOITableViewCellTest : public UiTest {
protected:
    // A model with only name, address and source set and no coordinates, so the cell's texts
    // depend on nothing else.
    static std::shared_ptr<TKAddrRecommendModel> candidate(const std::string& name, const std::string& address,
                                                           int source) {
        auto model = std::make_shared<TKAddrRecommendModel>();
        model->setName(name);
        model->setAddress(address);
        model->setAddrRecommendSource(source);
        return model;
    }
    // The frame gives layoutSubviews a width to place the labels in. The type is set before any
    // model because the title it produces depends on it.
    static std::shared_ptr<TKPOITableViewCell> cellOfType(int type) {
        auto cell = TKPOITableViewCell::create("id_cell_POI");
        cell->setPoiViewType(type);
        cell->setFrame({0, 0, 320, 50});
        return cell;
    }
};

TEST_F(TKPOITableViewCellTest, LooksAsThePickerWantsIt) {
    auto cell = cellOfType(0);
    EXPECT_EQ(cell->style(), plat::TableViewCellStyle::Subtitle);
    EXPECT_EQ(cell->reuseIdentifier(), "id_cell_POI");
    EXPECT_EQ(cell->backgroundColor(), plat::Color::white());
    EXPECT_EQ(cell->textLabel()->textColor(), plat::Color::rgb(0x88, 0x88, 0x88));
    EXPECT_EQ(cell->detailTextLabel()->textColor(), plat::Color::rgb(0xB3, 0xB3, 0xB3));
    EXPECT_EQ(cell->selectionStyle(), plat::TableViewCellSelectionStyle::Gray);

    // The test checks both directions, so a cell left highlighted must get its white background
    // back.
    cell->setHighlighted(true, false);
    EXPECT_EQ(cell->backgroundColor(), plat::Color::rgb(0xF6, 0xF8, 0xF8));
    cell->setHighlighted(false, false);
    EXPECT_EQ(cell->backgroundColor(), plat::Color::white());

    cell->setModel(candidate("王府井", "北京市东城区王府井大街", 1), false, false);
    cell->layoutSubviews();
    EXPECT_EQ(cell->textLabel()->frame().x(), 15);
    EXPECT_EQ(cell->detailTextLabel()->frame().x(), 15);
    EXPECT_GT(cell->detailTextLabel()->frame().y(), cell->textLabel()->frame().y());
}

// The typed text offered after an empty search names what it would become; in the history it
// reads as itself. Any other candidate shows name over address wherever it stands.
TEST_F(TKPOITableViewCellTest, TitleAndDetailBySourceTypeAndSection) {
    // A worked row: type 3 with source 5 outside the history reads 将"鼓楼"设置为家 with an empty detail.
    // Type 9 matches no known type and gets no suffix. The same source in the history shows the
    // plain name.
    struct Case {
        int type;
        int source;
        bool history;
        const char* title;
        const char* detail;
    } cases[] = {
        {0, 5, false, "将\"鼓楼\"设置为起点", ""},
        {1, 5, false, "将\"鼓楼\"设置为终点", ""},
        {2, 5, false, "将\"鼓楼\"设置为终点", ""},
        {3, 5, false, "将\"鼓楼\"设置为家", ""},
        {4, 5, false, "将\"鼓楼\"设置为公司", ""},
        {5, 5, false, "将\"鼓楼\"设置为起点", ""},
        {6, 5, false, "将\"鼓楼\"设置为起点", ""},
        {9, 5, false, "将\"鼓楼\"设置为", ""},
        {3, 5, true, "鼓楼", ""},
        {3, 0, true, "鼓楼", "鼓楼大街"},
        {3, 2, true, "鼓楼", "鼓楼大街"},
        {2, 1, false, "鼓楼", "鼓楼大街"},
        {2, 6, false, "鼓楼", "鼓楼大街"},
    };
    for (const Case& c : cases) {
        auto cell = cellOfType(c.type);
        // A leftover accessory view and stale detail text, as a reused cell would carry, prove
        // that setModel clears both in every case.
        cell->setAccessoryView(plat::View::create({0, 0, 10, 10}));
        cell->detailTextLabel()->setText("stale");
        cell->setModel(candidate("鼓楼", "鼓楼大街", c.source), false, c.history);
        SCOPED_TRACE("type " + std::to_string(c.type) + " source " + std::to_string(c.source));
        EXPECT_EQ(cell->textLabel()->text().value_or("<nil>"), c.title);
        EXPECT_EQ(cell->detailTextLabel()->text().value_or("<nil>"), c.detail);
        EXPECT_EQ(cell->accessoryView(), nullptr);
    }
}

TEST_F(TKPOITableViewCellTest, GeocodingEntryShowsDisplayNameOverAddress) {
    auto cell = cellOfType(5);
    auto entry = std::make_shared<TKGeoCodingModel>();
    entry->setDisplayname("北京站");
    entry->setAddress("毛家湾胡同甲13号");
    cell->setGeoCodingModel(entry);
    EXPECT_EQ(cell->textLabel()->text(), "北京站");
    EXPECT_EQ(cell->detailTextLabel()->text(), "毛家湾胡同甲13号");
    // A null entry changes nothing, so the previous texts stay on the cell.
    cell->setGeoCodingModel(nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "北京站");
}

TEST_F(TKPOITableViewCellTest, EmptyViewHoldsTheMagnifierOverItsText) {
    auto view = TKPoiSearchEmptyView::create({0, 150, 320, 160});
    ASSERT_EQ(view->subviews().size(), 2u);
    auto icon = std::dynamic_pointer_cast<plat::ImageView>(view->subviews()[0]);
    auto label = std::dynamic_pointer_cast<plat::Label>(view->subviews()[1]);
    ASSERT_TRUE(icon && label);
    // The icon is centred in the 320-point width, (320 − 65) / 2 = 127.5, and the label starts at
    // y 65, right under the icon's height.
    EXPECT_EQ(icon->frame(), (plat::Rect{127.5f, 0, 65, 65}));
    EXPECT_EQ(icon->image(), plat::Image::named("search_icon"));
    EXPECT_EQ(label->frame(), (plat::Rect{0, 65, 320, 30}));
    EXPECT_EQ(label->text(), "搜索无结果");
    EXPECT_EQ(label->textAlignment(), plat::TextAlignment::Center);
    EXPECT_EQ(label->textColor(), plat::Color::rgb(0xB3, 0xB3, 0xB3));
}

}  // namespace

/*
 * Builds a settings screen in one 320-point-wide window: a black status strip, a bar with an
 * orange title, a grouped table fed by Screen, a text field with a pin icon, and a three-wheel
 * departure picker. It renders the screen at scale 2, checks that text left ink inside the table
 * rows, the field and the picker's middle band, and that the selected row has a fixed grey. It
 * then writes the picture as example-lists.png into TUKA_DOCS_DIR, or into the test's sandbox root
 * when that is unset or empty. Screen serves the table and the picker both as data source and as
 * delegate.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiTest;
using tuka::test::inkIn;

namespace {

// A settings list in two sections, a departure-time wheel.
class Screen : public TableViewDataSource,
               public TableViewDelegate,
               public PickerViewDataSource,
               public PickerViewDelegate {
public:
    // Indexed by section and then by row: section 0 has three rows and section 1 has two, which
    // the table's row counts come from.
    std::vector<std::vector<std::string>> titles{{"常用地址", "绑定账号", "音效开关"}, {"乘客指南", "关于"}};

    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView&, int s) override {
        return static_cast<int>(titles[static_cast<std::size_t>(s)].size());
    }
    TableViewCellPtr tableViewCellForRow(TableView& t, const IndexPath& ip) override {
        // Cells are reused under the identifier "setting". A new Value1 cell is made only when
        // none is waiting, so each branch sets the same label properties.
        auto cell = t.dequeueReusableCell("setting");
        if (!cell) cell = TableViewCell::create(TableViewCellStyle::Value1, "setting");
        cell->textLabel()->setText(titles[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)]);
        cell->textLabel()->setTextColor(Color::fromFloats(0.4f, 0.4f, 0.4f));
        cell->textLabel()->setFont(Font::system(16));
        // Only row {0, 0} has detail text. All other rows clear it, so a reused cell cannot keep
        // old detail text.
        cell->detailTextLabel()->setText(ip == IndexPath{0, 0} ? "家、公司" : "");
        cell->setAccessoryView(ImageView::withImage(Image::named("img_history_right")));
        return cell;
    }
    std::optional<float> tableViewHeightForRow(TableView&, const IndexPath&) override { return 43; }
    std::optional<float> tableViewHeightForHeader(TableView&, int s) override { return s == 0 ? 28 : 18; }
    std::optional<float> tableViewHeightForFooter(TableView&, int) override { return 1; }
    ViewPtr tableViewViewForHeader(TableView&, int s) override {
        auto label = Label::create();
        label->setText(s == 0 ? "   账号与声音" : "   帮助");
        label->setFont(Font::system(12));
        label->setTextColor(Color::rgb(109, 109, 114));
        return label;
    }

    int numberOfComponentsInPickerView(PickerView&) override { return 3; }
    // Three day rows, 24 hour rows and 6 minute rows. The minute titles read 0分 to 50分 in steps of
    // ten.
    int pickerViewNumberOfRowsInComponent(PickerView&, int c) override { return c == 0 ? 3 : c == 1 ? 24 : 6; }
    std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int c) override {
        static const char* days[] = {"今天", "明天", "后天"};
        // days has three entries, which matches the three rows given for component 0.
        if (c == 0) return std::string(days[row]);
        if (c == 1) return std::to_string(row) + "点";
        return std::to_string(row) + "0分";
    }
};

}  // namespace

class RenderLists : public UiTest {};

// Builds a small screen with a grouped table, a text field and a picker, and writes it to
// docs/example-lists.png (with TUKA_DOCS_DIR set), so that a person can look at it.
TEST_F(RenderLists, GroupedTableTextFieldAndPicker) {
    auto screen = std::make_shared<Screen>();
    auto window = Window::create();
    window->setBackgroundColor(Color::rgb(238, 240, 240));
    window->makeKeyAndVisible();
    auto strip = View::create({0, 0, 320, 20});
    strip->setBackgroundColor(Color::black());
    window->addSubview(strip);
    auto bar = ImageView::create({0, 20, 320, 44});
    bar->setImage(Image::named("mainmenu_navbar_bg"));
    window->addSubview(bar);
    auto title = Label::create({95, 0, 130, 44});
    title->setText("设置");
    title->setFont(Font::boldSystem(20));
    title->setTextColor(Color::rgb(255, 127, 1));
    title->setTextAlignment(TextAlignment::Center);
    bar->addSubview(title);

    auto table = TableView::create({0, 64, 320, 276}, TableViewStyle::Grouped);
    table->setDataSource(screen);
    table->setDelegate(screen);
    window->addSubview(table);
    // Selects 乘客指南 in section 1 without animation or scrolling. The grey pixel check below reads
    // this row.
    table->selectRow(IndexPath{1, 0}, false, TableViewScrollPosition::None);

    auto field = TextField::create({10, 346, 300, 36});
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setBackgroundColor(Color::white());
    field->layer().setCornerRadius(5);
    auto icon = View::create({0, 0, 35, 25});
    auto pin = ImageView::create({8, 1, 20, 25});
    pin->setImage(Image::named("icon_nav_start"));
    icon->addSubview(pin);
    field->setLeftView(icon);
    field->setLeftViewMode(TextFieldViewMode::Always);
    field->setClearButtonMode(TextFieldViewMode::Always);
    field->setPlaceholder("从哪里出发");
    field->setText("北京西站");
    field->setFont(Font::system(16));
    window->addSubview(field);

    auto picker = PickerView::create({0, 390, 320, 178});
    picker->setBackgroundColor(Color::white());
    picker->setShowsSelectionIndicator(true);
    picker->setDataSource(screen);
    picker->setDelegate(screen);
    window->addSubview(picker);
    // Picks 明天, 14点 and 30分, so each wheel's middle row has text for the ink check in the picker
    // band.
    picker->selectRow(1, 0, false);
    picker->selectRow(14, 1, false);
    picker->selectRow(3, 2, false);

    PixelBuffer px = render::renderScreen(2);
    // Scale 2 doubles every point, so 640 by 1136 pixels means a 320 by 568 point screen.
    ASSERT_EQ(px.width, 640);
    ASSERT_EQ(px.height, 1136);
    // Row texts, the typed address and the picker's chosen row left ink where they belong.
    EXPECT_GT(inkIn(px, table->convertRectTo(table->rectForRow({0, 0}), nullptr).inset(1, 1)), 200);
    EXPECT_GT(inkIn(px, table->convertRectTo(table->rectForRow({1, 1}), nullptr).inset(1, 1)), 200);
    // The field starts at x 10 and its 35-point left view ends at 45, so this band starts just
    // right of the icon, where 北京西站 is drawn.
    EXPECT_GT(inkIn(px, {46, 350, 120, 28}), 200);
    // The picker spans y 390 to 568, with its middle at 479. This 28-point band from 465 to 493 is
    // centred on the selected rows.
    EXPECT_GT(inkIn(px, {20, 465, 280, 28}), 200);
    // The selected row is drawn grey.
    float selectedY = table->convertRectTo(table->rectForRow({1, 0}), nullptr).y() + 3;
    // Pixel row 2 × y in a buffer 640 wide. Column 400 is x 200 in points, which is right of the
    // title text.
    EXPECT_EQ(px.argb[static_cast<size_t>(2 * selectedY) * 640 + 400], 0xffd9d9d9u);

    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    std::string path = dir + "/example-lists.png";
    ASSERT_TRUE(render::writePng(px, path));
    // The file has to exceed 10000 bytes, so an empty or near-empty PNG fails.
    EXPECT_GT(file::size(path).value_or(0), 10000u);
}

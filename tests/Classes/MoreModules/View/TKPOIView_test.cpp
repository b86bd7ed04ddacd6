// The address picker: opening per type, typing with suggestions, searching, and the replies
// that come late, fail or find nothing.
#include "Classes/MoreModules/View/TKPOIView.h"

#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/MoreModules/View/PoiViewFixture.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/ui/Application.h"

namespace {

using tuka::test::PoiViewTest;
using tuka::test::UiDriver;

// What each picker type shows and asks for when it opens.
TEST_F(PoiViewTest, EachTypeOpensWithItsOwnSources) {
    seedOwnPosition();
    // One saved place in Beijing, so the history shows where a type has one.
    {
        auto saved = std::make_shared<TKAddrRecommendListModel>();
        auto place = std::make_shared<TKAddrRecommendModel>();
        place->setName("鼓楼");
        place->setAddress("北京市东城区鼓楼");
        place->setCityID("1");
        saved->list().push_back(place);
        TKFileUtil::writeHistoryAddr(saved);
    }
    const auto nearby = setting->getReverseGeoCodingModel()->list().size();
    ASSERT_GE(nearby, 3u);

    struct Case {
        int type;
        const char* placeholder;
        const char* icon;
        const char* qtype;  // nullptr: no recommendation asked
        bool history;
        bool nearby;
    } cases[] = {
        {0, "输入出发地", "icon_nav_start", "0", true, false},
        {1, "输入目的地", "icon_nav_end", "1", true, false},
        {2, "现在去哪儿", "icon_nav_end", "2", true, false},
        {3, "输入家庭住址", "icon_home_gray", "4", true, false},
        {4, "输入公司地址", "icon_company_gray", "5", true, false},
        {5, "你现在在哪儿", "icon_nav_start", nullptr, false, true},
        {6, "输入出发地", "icon_nav_start", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        server.clearRequests();
        open(c.type);
        EXPECT_EQ(picker->tfAddr()->placeholder(), c.placeholder);
        auto icon = std::dynamic_pointer_cast<plat::ImageView>(picker->tfAddr()->leftView()->subviews().front());
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->image(), plat::Image::named(c.icon));
        EXPECT_EQ(picker->confirmButton()->tag(), TKPOIView::kConfirmTypeSearch);
        auto asked = server.requests("p_addrrecommend");
        if (c.qtype) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(param(asked[0], "qtype"), c.qtype);
            EXPECT_EQ(param(asked[0], "area"), "1");
            // The server's recommendations fill the suggestion section, source 0.
            ASSERT_GT(rows(TKPOIView::kSectionSuggest), 0);
            EXPECT_EQ(picker->arrSuggest()->list()[0]->addrRecommendSource(), 0);
        } else {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(rows(TKPOIView::kSectionSuggest), 0);
        }
        EXPECT_EQ(rows(TKPOIView::kSectionHistory), c.history ? 1 : 0);
        EXPECT_EQ(picker->arrHistory() != nullptr, c.history);
        // Around the own position: every place but the default one, while the field is empty.
        EXPECT_EQ(rows(TKPOIView::kSectionReverseGeo), c.nearby ? static_cast<int>(nearby) - 1 : 0);
        EXPECT_EQ(rows(TKPOIView::kSectionResult), 0);
        picker->removeFromSuperview();
    }
}

TEST_F(PoiViewTest, LaysOutBarFieldButtonAndTable) {
    open(2);
    EXPECT_EQ(picker->tfAddr()->frame(), (plat::Rect{35, 4, 215, 35}));
    EXPECT_EQ(picker->confirmButton()->frame(), (plat::Rect{260, 5, 50, 33}));
    EXPECT_EQ(picker->tableView()->frame(), (plat::Rect{0, 48, 320, 548 - 48}));
    EXPECT_EQ(picker->tableView()->style(), plat::TableViewStyle::Grouped);
    EXPECT_EQ(picker->tfAddr()->clearButtonMode(), plat::TextFieldViewMode::Always);
    EXPECT_EQ(picker->tfAddr()->returnKeyType(), plat::ReturnKeyType::Search);
    EXPECT_TRUE(picker->poiSearchEmptyView()->isHidden());
    EXPECT_EQ(picker->poiSearchEmptyView()->frame(), (plat::Rect{0, 150, 320, 160}));
    EXPECT_EQ(picker->confirmButton()->title(plat::control::Normal), "搜索");

    // The keyboard takes its height off the table, and gives it back.
    picker->tfAddr()->becomeFirstResponder();
    runUntilIdle();
    EXPECT_GT(picker->lastKeyBoardFrame().height(), 0);
    EXPECT_EQ(picker->tableView()->frame().height(), 548 - 48 - picker->lastKeyBoardFrame().height());
    picker->tfAddr()->resignFirstResponder();
    advance(1);
    EXPECT_EQ(picker->lastKeyBoardFrame(), plat::Rect{});
    EXPECT_EQ(picker->tableView()->frame().height(), 548 - 48);
}

// Typed keys and pasted text reach the picker; the input method's composition too, and so
// does its committed text, character by character as the window hands it over.
TEST_F(PoiViewTest, TypingAsksForSuggestionsOfTheTrimmedText) {
    open(0);
    EXPECT_EQ(type("王府"), 2);
    // One request per key; the first is cancelled by the second.
    auto asked = lastRequest("p_placesuggestion");
    EXPECT_EQ(param(asked, "query"), "王府");
    EXPECT_EQ(param(asked, "city"), "北京市");
    EXPECT_EQ(param(asked, "filter"), "1");
    ASSERT_EQ(rows(TKPOIView::kSectionSuggest), 1);
    EXPECT_EQ(titles(TKPOIView::kSectionSuggest), (std::vector<std::string>{"王府井"}));
    EXPECT_EQ(picker->arrSuggest()->list()[0]->addrRecommendSource(), 1);
    EXPECT_EQ(picker->arrSuggest()->query(), "王府");

    // A composition in progress, then its commit.
    server.clearRequests();
    picker->tfAddr()->setText("");
    ASSERT_TRUE(picker->tfAddr()->setMarkedText("tian"));
    ASSERT_TRUE(picker->tfAddr()->setMarkedText(""));
    ASSERT_TRUE(picker->tfAddr()->insertText("天"));
    ASSERT_TRUE(picker->tfAddr()->insertText("安"));
    settle();
    EXPECT_EQ(picker->tfAddr()->text(), "天安");
    EXPECT_TRUE(askedFor("p_placesuggestion", "天安"));
    EXPECT_EQ(titles(TKPOIView::kSectionSuggest), (std::vector<std::string>{"天安门广场"}));

    // A paste with a space and padding: the query is trimmed, the field keeps what came.
    picker->tfAddr()->setText("");
    settle();
    server.clearRequests();
    ASSERT_TRUE(UiDriver::pasteText("  北京 南站 "));
    settle();
    EXPECT_EQ(picker->tfAddr()->text(), "  北京 南站 ");
    EXPECT_TRUE(askedFor("p_placesuggestion", "北京 南站"));

    // Other types send no city filter.
    open(2);
    type("国");
    EXPECT_EQ(param(lastRequest("p_placesuggestion"), "filter"), "0");
}

TEST_F(PoiViewTest, KeysWithoutLetterOrDigitAreRefused) {
    open(2);
    picker->tfAddr()->becomeFirstResponder();
    struct Case {
        const char* text;
        bool paste;
        bool taken;
    } cases[] = {
        {" ", false, false},  {"，", false, false}, {".", false, false}, {"★", false, false},
        {"  ", true, false},  {"a b", true, true},  {"中", false, true}, {"7", false, true},
        {"é", false, true},   {"٣", false, true},   {"!?", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        picker->tfAddr()->setText("x");
        const bool taken = c.paste ? UiDriver::pasteText(c.text) : UiDriver::typeText(c.text) == 1;
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(picker->tfAddr()->text(), c.taken ? std::string("x") + c.text : "x");
    }
    // Deleting is always allowed.
    picker->tfAddr()->setText("北");
    EXPECT_TRUE(UiDriver::deleteBackward());
    EXPECT_EQ(picker->tfAddr()->text(), "");
}

// A suggestion reply is taken only for the latest request: the stamp it carries must be that
// of the last one sent.
TEST_F(PoiViewTest, ReplyToAnEarlierRequestIsIgnored) {
    open(2);
    type("北京");
    ASSERT_TRUE(picker->lastSuggesstionDate());
    const plat::Date latest = *picker->lastSuggesstionDate();
    ASSERT_EQ(picker->arrSuggest()->query(), "北京");

    auto late = std::make_shared<TKAddrRecommendListModel>();
    auto place = std::make_shared<TKAddrRecommendModel>();
    place->setName("北");
    place->setAddress("北");
    late->list().push_back(place);
    late->setQuery("北");
    const auto before = picker->arrSuggest();
    plat::Date earlier = latest;
    earlier.seconds -= 0.5;
    picker->tkApiAccessPlaceSuggestionModelDate(*picker->api(), late, earlier);
    picker->tkApiAccessPlaceSuggestionModelDate(*picker->api(), late, std::nullopt);
    EXPECT_EQ(picker->arrSuggest(), before);

    // Replies of the latest request that say nothing useful change nothing either.
    auto failed = std::make_shared<TKAddrRecommendListModel>(*late);
    failed->setErrorCode(1);
    picker->tkApiAccessPlaceSuggestionModelDate(*picker->api(), failed, latest);
    picker->tkApiAccessPlaceSuggestionModelDate(*picker->api(), std::make_shared<TKAddrRecommendListModel>(), latest);
    picker->tkApiAccessPlaceSuggestionModelDate(*picker->api(), nullptr, latest);
    EXPECT_EQ(picker->arrSuggest(), before);

    picker->tkApiAccessPlaceSuggestionModelDate(*picker->api(), late, latest);
    EXPECT_EQ(picker->arrSuggest(), late);
    EXPECT_EQ(titles(TKPOIView::kSectionSuggest), (std::vector<std::string>{"北"}));

    // Two keys within one tick of the clock still get stamps of their own.
    type("西");
    const plat::Date first = *picker->lastSuggesstionDate();
    type("站");
    EXPECT_GT(picker->lastSuggesstionDate()->seconds, first.seconds);
}

// A picker its owner keeps (with the text of its last pick) stays quiet while another field is
// typed in, so it cancels nothing of the picker in use.
TEST_F(PoiViewTest, KeptPickerIgnoresOtherFields) {
    open(1);
    typeNew("国贸");
    auto kept = picker;
    picker->removeFromSuperview();
    picker.reset();
    open(2);
    server.clearRequests();
    type("北京");
    const auto asked = server.requests("p_placesuggestion");
    ASSERT_FALSE(asked.empty());
    for (const auto& r : asked) EXPECT_EQ(param(r, "query").rfind("北", 0), 0u) << param(r, "query");
    ASSERT_TRUE(picker->arrSuggest());
    EXPECT_EQ(picker->arrSuggest()->query(), "北京");
    EXPECT_EQ(kept->tfAddr()->text(), "国贸");
}

// A slow reply overtaken by the next key never arrives: sending cancels the older request.
TEST_F(PoiViewTest, SlowSuggestionOvertakenByTheNextKey) {
    open(2);
    server.setDelay("p_placesuggestion", 0.3);
    picker->tfAddr()->becomeFirstResponder();
    UiDriver::typeText("北");
    UiDriver::typeText("京");
    server.clearScript("p_placesuggestion");
    settle();
    ASSERT_TRUE(picker->arrSuggest());
    EXPECT_EQ(picker->arrSuggest()->query(), "北京");
}

TEST_F(PoiViewTest, EmptyingTheFieldDropsSuggestionsAndRecommendations) {
    open(2);
    ASSERT_GT(rows(TKPOIView::kSectionSuggest), 0);
    type("国");
    ASSERT_GT(rows(TKPOIView::kSectionSuggest), 0);
    picker->tfAddr()->becomeFirstResponder();
    UiDriver::deleteBackward();
    settle();
    EXPECT_EQ(rows(TKPOIView::kSectionSuggest), 0);
    ASSERT_TRUE(picker->arrSuggest());
    EXPECT_TRUE(picker->arrSuggest()->list().empty());
    // White space alone asks nothing either.
    server.clearRequests();
    UiDriver::pasteText("   ");
    settle();
    EXPECT_TRUE(server.requests("p_placesuggestion").empty());
}

TEST_F(PoiViewTest, SearchShowsResultsAboveEverythingElse) {
    open(2);
    type("北京");
    search();
    auto asked = lastRequest("p_placesearch");
    EXPECT_EQ(param(asked, "query"), "北京");
    EXPECT_EQ(param(asked, "city"), "北京市");
    EXPECT_EQ(picker->confirmButton()->tag(), TKPOIView::kConfirmTypeConfirm);
    EXPECT_EQ(picker->confirmButton()->title(plat::control::Normal), "确认");
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_GE(rows(TKPOIView::kSectionResult), 3);
    EXPECT_EQ(picker->suggestionResultKeyList()->list()[0]->addrRecommendSource(), 2);
    EXPECT_EQ(rows(TKPOIView::kSectionSuggest), 0);
    EXPECT_TRUE(picker->poiSearchEmptyView()->isHidden());
    EXPECT_EQ(TukAnalytics::reportedEvents(), (std::vector<std::string>{"tc_search"}));

    // Typing on: the button goes back to searching, and the results give way at the next
    // reload once editing began.
    type("站");
    EXPECT_EQ(picker->confirmButton()->tag(), TKPOIView::kConfirmTypeSearch);
    EXPECT_FALSE(picker->showResult());
    picker->tableView()->reloadData();
    EXPECT_EQ(rows(TKPOIView::kSectionResult), 0);
    EXPECT_GT(rows(TKPOIView::kSectionSuggest), 0);

    // The return key searches too, and never confirms.
    server.clearRequests();
    UiDriver::pressReturn();
    settle();
    EXPECT_EQ(server.requests("p_placesearch").size(), 1u);
    picker->tfAddr()->becomeFirstResponder();
    UiDriver::pressReturn();
    settle();
    EXPECT_EQ(server.requests("p_placesearch").size(), 2u);
    EXPECT_TRUE(recorder->picks.empty());
}

TEST_F(PoiViewTest, EmptySearchOffersTheTypedText) {
    open(3);
    type("不存在的地方");
    search();
    ASSERT_EQ(rows(TKPOIView::kSectionResult), 1);
    EXPECT_EQ(titles(TKPOIView::kSectionResult), (std::vector<std::string>{"将\"不存在的地方\"设置为家"}));
    auto offer = picker->suggestionResultKeyList()->list()[0];
    EXPECT_EQ(offer->addrRecommendSource(), 5);
    EXPECT_EQ(offer->address(), "不存在的地方");
    EXPECT_EQ(offer->bmkCity(), "北京市");
    EXPECT_FALSE(picker->poiSearchEmptyView()->isHidden());
    EXPECT_EQ(rows(TKPOIView::kSectionHistory), 0);

    // Typing on hides the picture at the next reload.
    type("吧");
    picker->tableView()->reloadData();
    EXPECT_TRUE(picker->poiSearchEmptyView()->isHidden());
}

TEST_F(PoiViewTest, TypeZeroDropsResultsOfOtherCities) {
    open(0, shanghai());
    server.setReply("p_placesearch", {{"errno", 0},
                                      {"result", nlohmann::json::array({{{"displayname", "国贸"},
                                                                         {"address", "建国门外大街1号"},
                                                                         {"city", "北京"},
                                                                         {"lat", 39.909},
                                                                         {"lng", 116.4588}}})}});
    type("国贸");
    search();
    EXPECT_EQ(param(lastRequest("p_placesearch"), "filter"), "1");
    EXPECT_EQ(rows(TKPOIView::kSectionResult), 0);
    EXPECT_TRUE(picker->poiSearchEmptyView()->isHidden());
    EXPECT_GT(rows(TKPOIView::kSectionSuggest), 0);

    // Type 1 keeps them.
    open(1, shanghai());
    type("国贸");
    search();
    EXPECT_EQ(rows(TKPOIView::kSectionResult), 1);
}

TEST_F(PoiViewTest, FailedSearchLetsThePassengerUseTheText) {
    open(2);
    type("鼓楼");
    server.stop();
    search();
    EXPECT_EQ(UiDriver::hud(), nullptr);
    ASSERT_TRUE(TKAlertView::isShow());
    EXPECT_TRUE(UiDriver::findByText("网络不给力，点击右上角\"确定\"可使用您输入的地址"));
    EXPECT_TRUE(UiDriver::findByText("我知道了"));
    closeAlert();
    EXPECT_EQ(picker->confirmButton()->tag(), TKPOIView::kConfirmTypeConfirm);
    EXPECT_EQ(rows(TKPOIView::kSectionResult), 0);
    UiDriver::tap(*picker->confirmButton());
    ASSERT_EQ(recorder->picks.size(), 1u);
    EXPECT_EQ(recorder->picks[0].model->name(), "鼓楼");
    EXPECT_EQ(recorder->picks[0].type, 2);
}

// Failed suggestions, recommendations and search replies with an errno show nothing.
TEST_F(PoiViewTest, OtherFailuresShowNothing) {
    server.setErrno("p_addrrecommend", 1, "busy");
    open(2);
    EXPECT_EQ(rows(TKPOIView::kSectionSuggest), 0);
    server.setErrno("p_placesuggestion", 1, "busy");
    type("北京");
    EXPECT_EQ(rows(TKPOIView::kSectionSuggest), 0);
    server.setErrno("p_placesearch", 1, "busy");
    search();
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_EQ(rows(TKPOIView::kSectionResult), 0);
    server.setRawBody("p_placesearch", "<html>");
    search();
    EXPECT_FALSE(TKAlertView::isShow());
    server.stop();
    type("站");
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_TRUE(toasts().empty());
}

TEST_F(PoiViewTest, SearchOfNothingOrWhiteSpace) {
    open(2);
    search();
    EXPECT_EQ(toasts(), (std::vector<std::string>{"请输入搜索的地址"}));
    EXPECT_TRUE(server.requests("p_placesearch").empty());

    // White space (left when the letter after it is deleted): nothing is sent, yet the button
    // offers to confirm it as it stands.
    picker->tfAddr()->becomeFirstResponder();
    UiDriver::pasteText("  a");
    UiDriver::deleteBackward();
    settle();
    ASSERT_EQ(picker->tfAddr()->text(), "  ");
    search();
    EXPECT_TRUE(server.requests("p_placesearch").empty());
    EXPECT_EQ(picker->confirmButton()->tag(), TKPOIView::kConfirmTypeConfirm);
    UiDriver::tap(*picker->confirmButton());
    ASSERT_EQ(recorder->picks.size(), 1u);
    EXPECT_EQ(recorder->picks[0].model->name(), "  ");
}

// Home and company without a saved address: the guide shows once on an empty field, until the
// picker is left with its back button.
TEST_F(PoiViewTest, HomeGuideShowsOnceUntilBack) {
    open(3);
    EXPECT_FALSE(picker->guideImageView()->isHidden());
    EXPECT_TRUE(picker->tableView()->isHidden());
    type("望");
    EXPECT_TRUE(picker->guideImageView()->isHidden());
    EXPECT_FALSE(picker->tableView()->isHidden());
    picker->tfAddr()->becomeFirstResponder();
    UiDriver::deleteBackward();
    settle();
    EXPECT_TRUE(picker->guideImageView()->isHidden());

    UiDriver::tap(*backButton());
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_FALSE(picker->isShowGuide());
    picker->requestAddr(std::nullopt, 3, recorder);
    EXPECT_FALSE(picker->guideImageView()->isHidden());

    // A saved home address: no guide; the company picker still has one.
    auto common = std::make_shared<TKAddressListModel>();
    auto home = std::make_shared<TKAddressModel>();
    home->setTag("家");
    common->list().push_back(home);
    setting->setCommonAddressModel(common);
    open(3);
    EXPECT_TRUE(picker->guideImageView()->isHidden());
    open(4);
    EXPECT_FALSE(picker->guideImageView()->isHidden());
    open(2);
    EXPECT_TRUE(picker->guideImageView()->isHidden());
}

// The guide's picture is drawn for its frame (not enlarged from an icon): written to
// docs/example-address-guide.png.
TEST_F(PoiViewTest, ExampleHomeGuide) {
    open(3);
    advance(1);
    UiDriver::layout();
    auto guide = picker->guideImageView();
    ASSERT_FALSE(guide->isHidden());
    ASSERT_TRUE(guide->image());
    EXPECT_EQ(guide->image()->size(), guide->frame().size);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-address-guide.png", 2));
}

TEST_F(PoiViewTest, OwnPositionPlacesLeaveOutTheChosenOne) {
    seedOwnPosition();
    auto shared = setting->getReverseGeoCodingModel();
    shared->saveUserSelectModel(shared->list()[1]);
    open(5);
    const auto names = titles(TKPOIView::kSectionReverseGeo);
    ASSERT_EQ(names.size(), shared->list().size() - 1);
    for (const auto& name : names) EXPECT_NE(name, shared->list()[1]->displayname());
    // Only while the field is empty.
    type("北");
    EXPECT_EQ(rows(TKPOIView::kSectionReverseGeo), 0);
}

TEST_F(PoiViewTest, DraggingTheTableHidesTheKeyboard) {
    open(2);
    picker->tfAddr()->becomeFirstResponder();
    ASSERT_TRUE(picker->tfAddr()->isFirstResponder());
    UiDriver::dragScrollView(*picker->tableView(), {0, -60});
    EXPECT_FALSE(picker->tfAddr()->isFirstResponder());
}

// An owner that goes away first, and a picker released with requests under way.
TEST_F(PoiViewTest, RepliesAfterThePickerIsGoneReachNobody) {
    open(2);
    server.setDelay("p_placesearch", 0.2);
    type("北京");
    search();
    recorder.reset();
    picker->removeFromSuperview();
    picker.reset();
    settle();
    server.clearScript("p_placesearch");
    SUCCEED();
}

// The window as a person sees it: a destination typed, the server's suggestions under it.
TEST_F(PoiViewTest, ExampleAddressPicker) {
    auto strip = plat::View::create({0, 0, 320, 20});
    strip->setBackgroundColor(plat::Color::black());
    nav->view()->addSubview(strip);
    // Places picked before in Beijing.
    auto saved = std::make_shared<TKAddrRecommendListModel>();
    for (auto [name, address] : {std::pair{"国贸", "北京市朝阳区建国门外大街1号"},
                                 std::pair{"三里屯", "北京市朝阳区三里屯路19号"}}) {
        auto place = std::make_shared<TKAddrRecommendModel>();
        place->setName(name);
        place->setAddress(address);
        place->setCityID("1");
        saved->list().push_back(place);
    }
    TKFileUtil::writeHistoryAddr(saved);
    open(2);
    type("站");
    picker->tfAddr()->resignFirstResponder();
    advance(1);
    UiDriver::layout();
    ASSERT_GE(rows(TKPOIView::kSectionSuggest), 3);
    ASSERT_EQ(rows(TKPOIView::kSectionHistory), 2);

    plat::PixelBuffer px = plat::render::renderScreen(2);
    ASSERT_EQ(px.width, 640);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    const std::string path = dir + "/example-address-picker.png";
    ASSERT_TRUE(plat::render::writePng(px, path));
    EXPECT_GT(plat::file::size(path).value_or(0), 5000u);

    // And the passenger picks the second suggestion.
    const std::string second = titles(TKPOIView::kSectionSuggest)[1];
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 1));
    ASSERT_EQ(recorder->picks.size(), 1u);
    EXPECT_EQ(recorder->picks[0].model->name(), second);
}

}  // namespace

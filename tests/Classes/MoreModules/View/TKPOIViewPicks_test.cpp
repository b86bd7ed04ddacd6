// Picks in the address picker: what reaches the owner, what the history file keeps, and the
// report the server gets.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <future>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/MoreModules/View/PoiViewFixture.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/HttpClient.h"

namespace {

using tuka::test::PoiViewTest;
using tuka::test::PickRecorder;
using tuka::test::UiDriver;

double number(const std::optional<std::string>& text) {
    return text ? std::atof(text->c_str()) : 0;
}

class PoiPickTest : public PoiViewTest {
protected:
    // The last report, as the server got it.
    tuka::dev::RecordedRequest report() { return lastRequest("p_noticeaddress"); }
    const PickRecorder::Pick& lastPick() {
        static const PickRecorder::Pick none;
        return recorder->picks.empty() ? none : recorder->picks.back();
    }
    static std::string readHistoryFile() {
        return plat::file::readText(historyPath()).value_or("<none>");
    }
};

// Every source a row can hold: the owner gets the candidate with its coordinates, the server
// the report of where it came from.
TEST_F(PoiPickTest, PicksFromEachSourceReachTheOwner) {
    struct Expect {
        const char* what;
        int source;
        const char* sourcetype;  // "<absent>" when none is sent
        const char* query;
        const char* hand;
        bool coordinates;
    };
    auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.what);
        ASSERT_FALSE(recorder->picks.empty());
        const auto& pick = lastPick();
        ASSERT_TRUE(pick.model);
        EXPECT_EQ(pick.model->addrRecommendSource(), e.source);
        EXPECT_EQ(pick.type, picker->apiAddressRecommendType());
        const auto r = report();
        EXPECT_EQ(param(r, "sourcetype"), e.sourcetype);
        EXPECT_EQ(param(r, "query"), e.query);
        EXPECT_EQ(param(r, "is_hand"), e.hand);
        EXPECT_EQ(param(r, "displayname"), pick.model->name().value_or("<absent>"));
        EXPECT_EQ(param(r, "address"), pick.model->address().value_or("<absent>"));
        EXPECT_EQ(param(r, "inputtext"), picker->tfAddr()->text());
        if (e.coordinates) {
            EXPECT_GT(number(pick.model->lat()), 39.0);
            EXPECT_GT(number(pick.model->lng()), 116.0);
            EXPECT_NEAR(number(r.param("sel_lat")), number(pick.model->lat()), 1e-4);
            EXPECT_NEAR(number(r.param("sel_lng")), number(pick.model->lng()), 1e-4);
            EXPECT_EQ(param(r, "lat"), param(r, "sel_lat"));
        } else {
            EXPECT_FALSE(pick.model->lat());
            EXPECT_EQ(param(r, "sel_lat"), "<absent>");
        }
    };

    open(2);
    const std::string recommended = titles(TKPOIView::kSectionSuggest)[0];
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    EXPECT_EQ(lastPick().model->name(), recommended);
    check({"recommendation", 0, "p_addrrecomend", "", "0", true});
    EXPECT_EQ(TukAnalytics::reportedEvents(), (std::vector<std::string>{"tc_suggestion"}));

    typeNew("王府");
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    EXPECT_EQ(lastPick().model->name(), "王府井");
    check({"suggestion", 1, "p_placesuggestion", "王府", "0", true});

    typeNew("北京");
    search();
    ASSERT_TRUE(tapRow(TKPOIView::kSectionResult, 2));
    const std::string found = lastPick().model->name().value_or("");
    check({"search result", 2, "p_placesearch", "北京", "0", true});

    typeNew("不存在的地方");
    search();
    ASSERT_TRUE(tapRow(TKPOIView::kSectionResult, 0));
    EXPECT_EQ(lastPick().model->name(), "不存在的地方");
    check({"typed text after an empty search", 5, "p_placesearchempty", "", "1", false});

    // Picked before: the history section.
    picker->requestAddr(std::nullopt, 2, recorder);
    settle();
    ASSERT_EQ(titles(TKPOIView::kSectionHistory),
              (std::vector<std::string>{recommended, "王府井", found, "不存在的地方"}));
    ASSERT_TRUE(tapRow(TKPOIView::kSectionHistory, 1));
    EXPECT_EQ(lastPick().model->name(), "王府井");
    check({"history", 1, "history", "", "0", true});

    // Around the own position (type 5): no coordinates come with the place; the report carries
    // the own position instead.
    seedOwnPosition();
    open(5);
    const auto place = picker->reverseGeoCodingModel()->list()[0];
    ASSERT_TRUE(tapRow(TKPOIView::kSectionReverseGeo, 0));
    EXPECT_EQ(lastPick().model->name(), place->displayname());
    EXPECT_EQ(lastPick().model->uid(), place->uid());
    EXPECT_EQ(lastPick().type, 5);
    check({"place around the position", 6, "<absent>", "", "0", false});
    EXPECT_NEAR(number(report().param("lat")), kLat, 1e-4);
    EXPECT_NEAR(number(report().param("lng")), kLng, 1e-4);
    // The shared address remembers the choice.
    EXPECT_TRUE(setting->getReverseGeoCodingModel()->currentGeoModel()->isEqual(place));
}

TEST_F(PoiPickTest, TypedTextOfferBecomesAPlainHistoryEntry) {
    open(3);
    typeNew("鼓楼东大街");
    search();
    ASSERT_EQ(titles(TKPOIView::kSectionResult), (std::vector<std::string>{"将\"鼓楼东大街\"设置为家"}));
    ASSERT_TRUE(tapRow(TKPOIView::kSectionResult, 0));
    EXPECT_EQ(TukAnalytics::reportedEvents(), (std::vector<std::string>{"tc_input_confirm", "tc_input_item"}));
    open(3);
    EXPECT_EQ(titles(TKPOIView::kSectionHistory), (std::vector<std::string>{"鼓楼东大街"}));
    EXPECT_EQ(picker->arrHistory()->list()[0]->addrRecommendSource(), 5);
}

// The report's order type, address type, city and time follow the picker type.
TEST_F(PoiPickTest, ReportValuesFollowThePickerType) {
    seedOwnPosition();
    auto reservation = std::make_shared<TKPreOrderModel>();
    reservation->setTime("2026-12-14 08:30:00");
    setting->setPreOrder(reservation);
    const std::string now = dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now());
    // Home and company saved: no guide covers the table.
    auto common = std::make_shared<TKAddressListModel>();
    for (const char* tag : {"家", "公司"}) {
        auto address = std::make_shared<TKAddressModel>();
        address->setTag(tag);
        common->list().push_back(address);
    }
    setting->setCommonAddressModel(common);

    struct Case {
        int type;
        const char* orderType;
        const char* addressType;
        const char* cityId;
        const char* runtime;  // nullptr: now
    } cases[] = {
        {0, "1", "0", "2", "2026-12-14 08:30:00"},
        {1, "1", "1", "2", "2026-12-14 08:30:00"},
        {2, "0", "1", "1", nullptr},
        {3, "0", "1", "0", nullptr},
        {4, "0", "1", "0", nullptr},
        {5, "2", "0", "1", nullptr},
        {6, "0", "1", "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        open(c.type, shanghai());
        const int section = c.type >= 5 ? TKPOIView::kSectionReverseGeo : TKPOIView::kSectionSuggest;
        server.clearRequests();
        ASSERT_TRUE(tapRow(section, 1));
        const auto r = report();
        EXPECT_EQ(param(r, "ordertype"), c.orderType);
        EXPECT_EQ(param(r, "addrtype"), c.addressType);
        EXPECT_EQ(param(r, "city_id"), c.cityId);
        EXPECT_EQ(param(r, "runtime"), c.runtime ? c.runtime : now);
        EXPECT_EQ(picker->getOrderTypeForNotice(), std::atoi(c.orderType));
        // Type 6 reports the place's own (missing) coordinates, not the position.
        EXPECT_EQ(param(r, "lat") != "<absent>", c.type != 6);
        picker->removeFromSuperview();
    }
    // No reservation yet: no time.
    setting->setPreOrder(nullptr);
    open(0);
    tapRow(TKPOIView::kSectionSuggest, 0);
    EXPECT_EQ(param(report(), "runtime"), "<absent>");
}

TEST_F(PoiPickTest, ConfirmingTheTypedTextKeepsNoHistory) {
    open(2);
    typeNew("鼓楼");
    search();
    ASSERT_EQ(picker->confirmButton()->tag(), TKPOIView::kConfirmTypeConfirm);
    plat::Analytics::shared().reset();
    UiDriver::tap(*picker->confirmButton());
    settle();
    ASSERT_EQ(recorder->picks.size(), 1u);
    const auto& model = recorder->picks[0].model;
    EXPECT_EQ(model->name(), "鼓楼");
    EXPECT_EQ(model->address(), "鼓楼");
    EXPECT_EQ(model->bmkCity(), "北京市");
    EXPECT_EQ(model->addrRecommendSource(), 0);
    EXPECT_FALSE(model->lat());
    const auto r = report();
    EXPECT_EQ(param(r, "sourcetype"), "p_placecomfirm");
    EXPECT_EQ(param(r, "is_hand"), "1");
    EXPECT_EQ(param(r, "query"), "鼓楼");
    EXPECT_EQ(param(r, "inputtext"), "鼓楼");
    EXPECT_EQ(param(r, "displayname"), "鼓楼");
    EXPECT_EQ(param(r, "address"), "鼓楼");
    EXPECT_EQ(param(r, "tag"), "");
    EXPECT_EQ(param(r, "lat"), "<absent>");
    EXPECT_EQ(param(r, "sel_lat"), "<absent>");
    EXPECT_EQ(TukAnalytics::reportedEvents(), (std::vector<std::string>{"tc_confirm_button", "tc_input_confirm"}));
    EXPECT_FALSE(plat::file::exists(historyPath()));

    // Correcting the own position: the report carries the position.
    open(5);
    typeNew("鼓楼");
    search();
    UiDriver::tap(*picker->confirmButton());
    settle();
    EXPECT_NEAR(number(report().param("lat")), kLat, 1e-4);
    EXPECT_EQ(param(report(), "ordertype"), "2");
}

// The history outlives the picker and the process (same sandbox, fresh picker); it belongs to
// one city and follows the city of the latest pick.
TEST_F(PoiPickTest, HistoryAcrossRestartAndCities) {
    open(2);
    typeNew("王府");
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    // The same place again, and the own position by name, add nothing.
    typeNew("王府");
    tapRow(TKPOIView::kSectionSuggest, 0);
    server.setReply("p_placesuggestion",
                    {{"errno", 0}, {"result", nlohmann::json::array({{{"displayname", "我的位置"}, {"address", "东长安街"}}})}});
    typeNew("我的");
    tapRow(TKPOIView::kSectionSuggest, 0);
    server.clearScript("p_placesuggestion");
    EXPECT_EQ(recorder->picks.size(), 3u);
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"王府井"}));
    auto saved = TKFileUtil::loadHistoryAddr();
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[0].value("cityID", ""), "1");
    EXPECT_EQ((*saved)[0].value("addrRecommendSource", ""), "1");
    EXPECT_EQ(tuka::test::modeOf(historyPath()), 0600u);

    // A new picker, as after a restart.
    picker->removeFromSuperview();
    picker.reset();
    open(0);
    EXPECT_EQ(titles(TKPOIView::kSectionHistory), (std::vector<std::string>{"王府井"}));
    const auto entry = picker->arrHistory()->list()[0];
    EXPECT_GT(number(entry->lat()), 39.0);

    // The owner of a reservation opens it for Shanghai: Beijing's entries do not show, and a
    // pick there leaves only Shanghai's in the file.
    picker->requestCityModel(shanghai(), nullptr, nullptr, std::nullopt, 1, recorder);
    settle();
    EXPECT_EQ(rows(TKPOIView::kSectionHistory), 0);
    typeNew("国贸");
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"国贸"}));
    EXPECT_EQ(TKFileUtil::loadHistoryAddr()->at(0).value("cityID", ""), "2");
    open(2);
    EXPECT_EQ(rows(TKPOIView::kSectionHistory), 0);

    // Types 5 and 6 neither read nor write it.
    seedOwnPosition();
    const std::string before = readHistoryFile();
    for (int t : {5, 6}) {
        open(t, shanghai());
        EXPECT_FALSE(picker->arrHistory());
        ASSERT_TRUE(tapRow(TKPOIView::kSectionReverseGeo, 0));
    }
    EXPECT_EQ(readHistoryFile(), before);
}

// The history is read on its worker: until it is in, the picker shows the rest and a pick works
// on what is shown (an empty history); once in, a place picked meanwhile follows the saved ones,
// as in the file, and one saved already is not kept twice.
TEST_F(PoiPickTest, APickBeforeTheHistoryIsInJoinsItOnce) {
    for (bool savedAlready : {false, true}) {
        SCOPED_TRACE(savedAlready);
        TKFileUtil::delHistoryAddr();
        plat::Value entries = plat::Value::array();
        for (int i = 0; i < 3; ++i)
            entries.push_back(plat::Value{{"name", "地点" + std::to_string(i)}, {"address", "路" + std::to_string(i)}, {"cityID", "1"}});
        ASSERT_TRUE(plat::plist::writeFile(historyPath(), entries));
        open(2);
        if (savedAlready) {
            typeNew("王府");
            ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
        }
        const std::vector<std::string> expected{"地点0", "地点1", "地点2", "王府井"};
        const std::size_t picks = recorder->picks.size();

        // The worker is busy, so the opening's read waits behind that.
        std::promise<void> release;
        std::shared_future<void> held = release.get_future().share();
        TKFileUtil::onHistoryWorker([held] { held.wait(); });
        auto settleAllButTheHistory = [] {
            for (int round = 0; round < 3; ++round) {
                plat::HttpClient::shared().waitUntilIdle();
                plat::RunLoop::main().runUntilIdle();
            }
        };
        picker->requestAddr(std::nullopt, 2, recorder);
        settleAllButTheHistory();
        EXPECT_EQ(rows(TKPOIView::kSectionHistory), 0);
        picker->tfAddr()->setText("");
        picker->tfAddr()->becomeFirstResponder();
        UiDriver::typeText("王府");
        settleAllButTheHistory();
        ASSERT_TRUE(UiDriver::tapRow(*picker->tableView(), {TKPOIView::kSectionSuggest, 0}));
        settleAllButTheHistory();
        ASSERT_EQ(recorder->picks.size(), picks + 1);
        ASSERT_EQ(picker->arrHistory()->list().size(), 1u);
        EXPECT_EQ(picker->arrHistory()->list()[0]->name(), "王府井");

        release.set_value();
        settle();
        EXPECT_EQ(titles(TKPOIView::kSectionHistory), expected);
        EXPECT_EQ(savedNames(), expected);
    }
}

// Places kept in an older form (numbers for texts, keys the client no longer writes) show as
// read; an opening that picks nothing leaves the file as it is, and the first pick writes
// every place as places write themselves.
TEST_F(PoiPickTest, SavedPlacesOfAnOlderFormAreWrittenAsPlacesWriteOnThePick) {
    TKFileUtil::delHistoryAddr();
    plat::Value entries = plat::Value::array();
    entries.push_back(plat::Value{{"name", "地点0"}, {"address", "路0"}, {"cityID", "1"}, {"cotype", "3"}, {"lat", 39.9},
                                  {"note", "一个旧键"}});
    entries.push_back(plat::Value{{"name", "地点1"}, {"address", "路1"}, {"cityID", "1"}, {"addrRecommendSource", 2}});
    ASSERT_TRUE(plat::plist::writeFile(historyPath(), entries));
    const std::string asWritten = readHistoryFile();
    open(2);
    EXPECT_EQ(titles(TKPOIView::kSectionHistory), (std::vector<std::string>{"地点0", "地点1"}));
    picker->removeFromSuperview();
    picker.reset();
    open(2);
    EXPECT_EQ(readHistoryFile(), asWritten);

    typeNew("王府");
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    const auto saved = TKFileUtil::loadHistoryAddr();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 3u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(saved->at(i), TKAddrRecommendModel::parseDataFromSavedData(entries[i])->toDict()) << i;
    EXPECT_FALSE(saved->at(0).contains("note"));
    EXPECT_EQ(saved->at(2).value("name", ""), "王府井");
}

// A history file that cannot be read is set aside whole, and the picker starts afresh.
TEST_F(PoiPickTest, DamagedHistoryIsSetAside) {
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"not a property list", "\x01\x02 garbage"},
        {"a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key><string>x</string></dict></plist>"},
        {"too large", std::string(TKFileUtil::kHistoryLimit + 1, ' ')},
        // The history is only ever written as XML; a binary list would name one place many times.
        {"a binary list", [] {
             const plat::Data bytes = plat::plist::serialize(
                 plat::Value::array({plat::Value{{"name", "国贸"}, {"address", "建国门外大街1号"}, {"cityID", "1"}}}),
                 plat::plist::Format::Binary);
             return std::string(bytes.begin(), bytes.end());
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::file::removeAll(historyPath() + ".damaged");
        ASSERT_TRUE(plat::file::writeAtomic(historyPath(), c.content));
        open(2);
        EXPECT_EQ(rows(TKPOIView::kSectionHistory), 0);
        EXPECT_FALSE(plat::file::exists(historyPath()));
        EXPECT_EQ(plat::file::readText(historyPath() + ".damaged"), c.content);
        typeNew("王府");
        ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
        EXPECT_EQ(savedNames(), (std::vector<std::string>{"王府井"}));
        EXPECT_EQ(plat::file::readText(historyPath() + ".damaged"), c.content);
        plat::file::remove(historyPath());
    }

    // Entries without a name or an address, and elements that are not entries, are skipped;
    // an empty file is simply no history.
    plat::Value entries = plat::Value::array();
    entries.push_back("text");
    entries.push_back(plat::Value{{"name", "无地址"}, {"cityID", "1"}});
    entries.push_back(plat::Value{{"name", "国贸"}, {"address", "建国门外大街1号"}, {"cityID", "1"}});
    entries.push_back(plat::Value{{"name", "外滩"}, {"address", "中山东一路"}, {"cityID", "2"}});
    ASSERT_TRUE(plat::plist::writeFile(historyPath(), entries));
    open(2);
    EXPECT_EQ(titles(TKPOIView::kSectionHistory), (std::vector<std::string>{"国贸"}));
    ASSERT_TRUE(plat::file::writeAtomic(historyPath(), std::string()));
    plat::file::removeAll(historyPath() + ".damaged");
    open(2);
    EXPECT_EQ(rows(TKPOIView::kSectionHistory), 0);
    EXPECT_FALSE(plat::file::exists(historyPath() + ".damaged"));
}

// A history at the reader's bound takes a new pick by giving up its oldest place, and the next
// opening still shows it all.
TEST_F(PoiPickTest, AFullHistoryGivesUpItsOldestPlace) {
    // Entries as the picker writes them (read back and written again, they stay the same).
    auto places = [](std::size_t padding) {
        plat::Value raw = plat::Value::array();
        for (int i = 0; i < 900; ++i)
            raw.push_back(plat::Value{{"name", "地点" + std::to_string(i)}, {"address", std::string(4000, 'x')}, {"cityID", "1"}});
        raw[0]["address"] = std::string(4000 + padding, 'x');
        plat::Value entries = plat::Value::array();
        const auto parsed = TKAddrRecommendListModel::parseDataFromSavedArray(raw);
        for (const auto& place : parsed->list()) entries.push_back(place->toDict());
        return entries;
    };
    const std::size_t size = plat::plist::serialize(places(0)).size();
    ASSERT_LT(size, TKFileUtil::kHistoryLimit);
    const plat::Value entries = places(TKFileUtil::kHistoryLimit - size);
    ASSERT_TRUE(plat::plist::writeFile(historyPath(), entries));
    ASSERT_EQ(plat::file::size(historyPath()), TKFileUtil::kHistoryLimit);

    open(2);
    ASSERT_EQ(rows(TKPOIView::kSectionHistory), 900);
    typeNew("王府");
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    EXPECT_LE(plat::file::size(historyPath()).value_or(0), TKFileUtil::kHistoryLimit);
    const auto names = savedNames();
    ASSERT_EQ(names.size(), 900u);
    EXPECT_EQ(names.front(), "地点1");
    EXPECT_EQ(names.back(), "王府井");
    EXPECT_EQ(picker->arrHistory()->list().size(), 900u);

    open(2);
    EXPECT_EQ(rows(TKPOIView::kSectionHistory), 900);
    EXPECT_FALSE(plat::file::exists(historyPath() + ".damaged"));
}

// A row the list no longer holds picks nothing; the report still goes, empty.
TEST_F(PoiPickTest, RowBeyondItsListPicksNothing) {
    open(2);
    for (int section : {0, 1, 2, 3}) {
        SCOPED_TRACE(section);
        server.clearRequests();
        picker->tableViewDidSelectRow(*picker->tableView(), {section, 99});
        settle();
        const auto r = report();
        EXPECT_EQ(param(r, "sourcetype"), "<absent>");
        EXPECT_EQ(param(r, "displayname"), "<absent>");
        EXPECT_EQ(param(r, "query"), "");
    }
    EXPECT_TRUE(recorder->picks.empty());
    EXPECT_FALSE(plat::file::exists(historyPath()));
}

// An owner that closes the picker from inside the pick call.
class ClosingOwner : public TKPOIViewDelegate {
public:
    std::shared_ptr<TKPOIView>* held = nullptr;
    int picks = 0;
    void poiView(TKPOIView& view, const std::shared_ptr<TKAddrRecommendModel>&, std::int32_t) override {
        ++picks;
        view.removeFromSuperview();
        held->reset();
    }
};

TEST_F(PoiPickTest, OwnerMayReleaseThePickerWhenTold) {
    auto owner = std::make_shared<ClosingOwner>();
    owner->held = &picker;
    open(2);
    picker->setDelegate(owner);
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    EXPECT_EQ(owner->picks, 1);
    EXPECT_FALSE(picker);
    EXPECT_EQ(savedNames().size(), 1u);
}

}  // namespace

// However large the history, the file is left to the history's worker: the main thread
// neither reads nor writes it, at the first opening, at a pick or at a later opening. Once the worker is idle the file is the list. The file is replaced whole: a
// write that fails leaves the last one as it was (no side file), and the next pick writes
// the whole list.
TEST_F(PoiPickTest, APickWithALargeHistoryLeavesTheFileToItsWorker) {
    // As the picker writes them, so that two more stay within the cap.
    plat::Value entries = plat::Value::array();
    for (int i = 0; i < 8000; ++i)
        entries.push_back(TKAddrRecommendModel::parseDataFromSavedData(plat::Value{
                              {"name", "地点" + std::to_string(i)}, {"address", std::string(260, 'x')}, {"cityID", "1"}})
                              ->toDict());
    ASSERT_TRUE(plat::plist::writeFile(historyPath(), entries));
    const std::uint64_t bytes = plat::file::size(historyPath()).value_or(0);
    ASSERT_GT(bytes, 3500000u);
    ASSERT_LT(bytes + 2 * bytes / 8000 + 2000, TKFileUtil::kHistoryLimit);
    open(2);
    ASSERT_EQ(rows(TKPOIView::kSectionHistory), 8000);
    const std::size_t opening = TKFileUtil::historyFileWorkOnMain();
    EXPECT_EQ(opening, 0u);
    const std::string before = readHistoryFile();

    plat::file::failWrites(ENOSPC, 1);
    typeNew("王府");
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    EXPECT_EQ(readHistoryFile(), before);
    for (const std::string& name : plat::file::list(TKFileUtil::cachePath()))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    typeNew("国贸");
    ASSERT_TRUE(tapRow(TKPOIView::kSectionSuggest, 0));
    open(2);
    ASSERT_EQ(rows(TKPOIView::kSectionHistory), 8002);
    EXPECT_EQ(TKFileUtil::historyFileWorkOnMain(), opening);

    std::vector<std::string> listed;
    for (const auto& place : picker->arrHistory()->list()) listed.push_back(place->name().value_or("<nil>"));
    EXPECT_EQ(savedNames(), listed);
    EXPECT_EQ(listed.back(), "国贸");
    EXPECT_EQ(listed[8000], "王府井");
}

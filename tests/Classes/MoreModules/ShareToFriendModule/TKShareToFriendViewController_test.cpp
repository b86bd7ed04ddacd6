// The tell-friends screen: address-book contacts read from a vCard file and listed by pinyin,
// chosen and invited by the server's SMS with the invited marks kept across a restart, the
// microblog tabs following their account's binding, and the chat-app tab.
#include <glib.h>

#include <future>
#include <map>

#include "Classes/MoreModules/SettingModule/SettingScreenFixture.h"
#include "Classes/MoreModules/SettingModule/TKBindAccountViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookTableViewCell.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "app/installServices.h"
#include "orvan-framework/Library/OVMemCache.h"
#include "platform/device/AddressBook.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/Services.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/PictureCache.h"
#include "support/HostilePictures.h"

namespace tuka::test {
namespace {

// Chinese and Latin names, a person with two numbers written in several ways, an apostrophe
// and a colon in names, two names of equal pinyin (the later one first in the file) and a
// person without a number.
constexpr const char* kContacts =
    "BEGIN:VCARD\nVERSION:3.0\nN:章;三;;;\nTEL:13300133000\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:张;三;;;\nTEL;TYPE=CELL:138-0013-8000\nTEL;TYPE=WORK:+86 139 0013 9000\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:李;四;;;\nTEL:13700137000\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:Smith;Anna;;;\nTEL:(136) 0013-6000\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:O'Brien;Pat;;;\nTEL:13400134000\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann:Marie;;;\nTEL:13500135000\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:王;五;;;\nEND:VCARD\n";

// The rows the fixture gives, in the list's order.
const std::vector<std::string> kRows = {
    "LeeAnn:Marie 13500135000", "OBrienPat 13400134000", "SmithAnna 13600136000", "李四 13700137000",
    "张三 13800138000",         "张三 8613900139000",    "章三 13300133000",
};

class ShareToFriendTest : public SettingScreenFixture {
protected:
    void SetUp() override {
        SettingScreenFixture::SetUp();
        server.withWorld([&](dev::World& world) { token = world.issueToken("13800138077"); });
        contactsFile = PlatformTest::root() + "/contacts.vcf";
        ASSERT_TRUE(plat::file::writeAtomic(contactsFile, kContacts));
        openScreen();
    }
    void TearDown() override {
        plat::ActionSheet::dismissAll();
        plat::AlertView::dismissAll();
        UiDriver::settleBackground();
        share.reset();
        TKGlobalSetting::sharedInstance()->savePassengerToken(std::nullopt);
        SettingScreenFixture::TearDown();
    }

    // The side menu's way: the screen as the root of its navigation container.
    void openScreen() {
        TKGlobalSetting::sharedInstance()->savePassengerToken(token);
        plat::AddressBook::shared().setSourceFile(contactsFile);
        plat::SdkAnswers::shared().set("contacts.access", {"grant"});
        share = TKShareToFriendViewController::create("", {}, {});
        nav = TKNavViewController::create(share);
        window->setRootViewController(nav);
        UiDriver::advance(0.5);
    }
    // Fresh services over the same sandbox, and the screen opened again.
    void restart() {
        plat::AlertView::dismissAll();
        UiDriver::settleBackground();
        share.reset();
        nav.reset();
        root.reset();
        window.reset();
        plat::Services::reset();
        plat::Sandbox::setRoot(PlatformTest::root());
        plat::Clock::useVirtual();
        plat::RunLoop::main().adoptCurrentThread();
        installServices();
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        TKSoundHook::setPlayer([s = sounds](const std::string& name) { s->push_back(name); });
        window = plat::Window::create();
        window->makeKeyAndVisible();
        openScreen();
    }
    // The screen's own question, then the reading of the book.
    void allowContacts() {
        ASSERT_TRUE(UiDriver::alert());
        EXPECT_EQ(UiDriver::alert()->message(), "通讯录分享需要访问你的手机通讯录，全过程确保安全加密。");
        UiDriver::answerAlert("确定");
        UiDriver::settleBackground();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& p : share->adrvc()->datasource()) out.push_back(p->name() + " " + p->phoneNums());
        return out;
    }
    std::shared_ptr<TKWeiboContactCell> cell(plat::TableView& table, int row) const {
        table.scrollToRow({0, row}, plat::TableViewScrollPosition::Middle, false);
        UiDriver::layout();
        return std::dynamic_pointer_cast<TKWeiboContactCell>(table.cellForRow({0, row}));
    }
    // The marks of the address-book rows: 1 none, 2 chosen, 3 invited.
    std::vector<int> marks() const {
        std::vector<int> out;
        auto table = share->adrvc()->tableView();
        for (std::size_t i = 0; i < kRows.size(); ++i) out.push_back(cell(*table, static_cast<int>(i))->innerShareStatus());
        return out;
    }
    void tapRow(plat::TableView& table, int row) {
        ASSERT_TRUE(UiDriver::tapRow(table, {0, row}));
        UiDriver::runUntilIdle();
    }
    void invite() {
        auto button = barButton(TKShareToFriendViewController::kInviteButtonTag);
        ASSERT_TRUE(button);
        UiDriver::tap(*button);
        settle();
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or("<nil>"));
        return out;
    }

    std::string token, contactsFile;
    std::shared_ptr<TKShareToFriendViewController> share;
};

TEST_F(ShareToFriendTest, ListsTheBooksContactsByPinyinAfterTheScreensOwnQuestion) {
    // The first appearance shows the address book, with the invite button.
    EXPECT_EQ(share->socialSnsType(), TKShareToFriendViewController::kAddressBook);
    EXPECT_TRUE(share->btnAddress()->isSelected());
    ASSERT_TRUE(barButton(TKShareToFriendViewController::kInviteButtonTag));
    EXPECT_EQ(barButton(TKShareToFriendViewController::kInviteButtonTag)->title(plat::control::Normal), "邀请");

    // Refused: the list stays hidden and empty, the book untouched; asked again next time.
    ASSERT_TRUE(UiDriver::alert());
    EXPECT_EQ(UiDriver::alert()->title(), "提示");
    UiDriver::answerAlert("取消");
    UiDriver::settleBackground();
    EXPECT_FALSE(UiDriver::isShown(*share->adrvc()->tableView()));
    EXPECT_TRUE(plat::AddressBook::shared().calls().empty());
    UiDriver::tap(*share->btnAddress());
    UiDriver::runUntilIdle();
    allowContacts();

    EXPECT_EQ(rows(), kRows);
    EXPECT_TRUE(UiDriver::isShown(*share->adrvc()->tableView()));
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_TRUE(TKGlobalSetting::sharedInstance()->isAllowAccessContacts());
    auto row = std::dynamic_pointer_cast<TKAdrBookTableViewCell>(cell(*share->adrvc()->tableView(), 5));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unameLabel()->text(), std::optional<std::string>("张三"));
    EXPECT_EQ(row->phoneLabel()->text(), std::optional<std::string>("8613900139000"));
    EXPECT_EQ(marks(), std::vector<int>(kRows.size(), 1));

    // The same book read again gives the same order.
    UiDriver::tap(*share->btnAddress());
    UiDriver::settleBackground();
    EXPECT_EQ(rows(), kRows);
}

TEST_F(ShareToFriendTest, SystemRefusalGivesAnEmptyList) {
    plat::SdkAnswers::shared().set("contacts.access", {"deny"});
    allowContacts();
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(UiDriver::isShown(*share->adrvc()->tableView()));
    EXPECT_EQ(UiDriver::hud(), nullptr);
}

TEST_F(ShareToFriendTest, InvitesTheChosenContactsAndKeepsTheirMarksAcrossARestart) {
    allowContacts();
    invite();
    EXPECT_EQ(alertMessage(), std::optional<std::string>("请选择要邀请的好友~"));
    EXPECT_TRUE(server.requests("p_smsrecommend").empty());
    closeAlert();

    auto table = share->adrvc()->tableView();
    for (int row : {4, 2, 0, 2, 2}) tapRow(*table, row);  // the third row chosen, unchosen, chosen
    EXPECT_EQ(marks(), (std::vector<int>{2, 1, 2, 1, 2, 1, 1}));
    invite();

    const auto sent = server.requests("p_smsrecommend");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("token"), token);
    EXPECT_EQ(sent[0].param("phonestr"), "13500135000:13600136000:13800138000");
    // The colon of a name would split the list at the server.
    EXPECT_EQ(sent[0].param("namestr"), "LeeAnnMarie:SmithAnna:张三");
    EXPECT_EQ(toasts(), std::vector<std::string>{"邀请成功"});
    EXPECT_EQ(UiDriver::hud(), nullptr);
    // Only the row of the number invited is marked; an invited row cannot be chosen.
    const std::vector<int> invited{3, 1, 3, 1, 3, 1, 1};
    EXPECT_EQ(marks(), invited);
    tapRow(*table, 0);
    EXPECT_EQ(marks(), invited);
    EXPECT_TRUE(share->adrvc()->getSelectedData().empty());

    restart();
    // The answer to the screen's question was kept too.
    EXPECT_FALSE(UiDriver::alert());
    UiDriver::settleBackground();
    EXPECT_EQ(rows(), kRows);
    EXPECT_EQ(marks(), invited);
}

// A number saved with the country code goes as its digits and is invited like any other.
TEST_F(ShareToFriendTest, ANumberWithTheCountryCodeIsInvited) {
    allowContacts();
    tapRow(*share->adrvc()->tableView(), 5);
    invite();
    const auto sent = server.requests("p_smsrecommend");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("phonestr"), "8613900139000");
    EXPECT_EQ(toasts(), std::vector<std::string>{"邀请成功"});
    EXPECT_EQ(marks(), (std::vector<int>{1, 1, 1, 1, 1, 3, 1}));
}

// A refused or failed invitation says so and keeps the choice for another attempt.
TEST_F(ShareToFriendTest, AFailedInvitationKeepsTheChoice) {
    struct Case {
        const char* name;
        int status;
        const char* errmsg;
        const char* toast;
    };
    const Case cases[] = {
        {"refused with a text", 0, "今日邀请次数已满", "今日邀请次数已满"},
        {"no answer", 500, nullptr, "邀请失败"},
    };
    allowContacts();
    auto table = share->adrvc()->tableView();
    tapRow(*table, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptCenter::sharedInstance()->removeAllPrompt();
        if (c.status) server.setStatus("p_smsrecommend", c.status, "");
        else server.setErrno("p_smsrecommend", 1001, c.errmsg);
        invite();
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_EQ(marks(), (std::vector<int>{1, 1, 1, 2, 1, 1, 1}));
        server.clearScript("p_smsrecommend");
    }
}

// A memory warning drops the tabs and lists only while the screen is covered; they are made
// again when it shows.
TEST_F(ShareToFriendTest, AMemoryWarningDropsWhatIsNotShown) {
    allowContacts();
    tapRow(*share->adrvc()->tableView(), 3);
    plat::NotificationCenter::defaultCenter().post(kOVMemoryWarningNotification);
    ASSERT_TRUE(share->adrvc());
    EXPECT_EQ(share->adrvc()->getSelectedData().size(), 1u);

    nav->pushViewController(std::make_shared<plat::ViewController>(), false);
    UiDriver::runUntilIdle();
    plat::NotificationCenter::defaultCenter().post(kOVMemoryWarningNotification);
    EXPECT_EQ(share->adrvc(), nullptr);
    EXPECT_EQ(share->addressbookView(), nullptr);
    EXPECT_EQ(share->listTable(), nullptr);

    nav->popViewController(false);
    UiDriver::runUntilIdle();
    UiDriver::settleBackground();
    ASSERT_TRUE(share->adrvc());
    EXPECT_EQ(rows(), kRows);
    EXPECT_TRUE(UiDriver::isShown(*share->adrvc()->tableView()));
    EXPECT_EQ(marks(), std::vector<int>(kRows.size(), 1));
    EXPECT_EQ(UiDriver::hud(), nullptr);
}

// Each microblog tab follows its account: bound elsewhere it lists the friends, unbound it
// offers binding again; the invite button needs a bound account.
TEST_F(ShareToFriendTest, MicroblogTabsFollowTheBindingNotifications) {
    struct Case {
        const char* platform;
        int number;
        int type;
        const char* unbound;
    };
    for (const Case c : {Case{"sina", 11, 1, "请先绑定新浪微博哦~"}, Case{"tencent", 12, 2, "请先绑定腾讯微博哦~"}}) {
        SCOPED_TRACE(c.platform);
        plat::AlertView::dismissAll();
        plat::SocialShare::shared().setFriends(
            c.platform, {{"u1", {{"name", "小明"}}}, {"u2", {{"name", "Alice"}}}, {"u3", {{"name", "小明"}}}, {"u4", {}}});
        UiDriver::tap(*(c.type == 1 ? share->btnSina() : share->btnTecent()));
        UiDriver::runUntilIdle();
        EXPECT_EQ(share->socialSnsType(), c.type);
        ASSERT_TRUE(share->contentView()->bindButton());
        EXPECT_TRUE(UiDriver::isShown(*share->contentView()->bindButton()));
        EXPECT_EQ(share->listTable(), nullptr);
        invite();
        EXPECT_EQ(alertMessage(), std::optional<std::string>(c.unbound));
        closeAlert();
        EXPECT_EQ(nav->topViewController(), share);

        // Bound on the account screen.
        plat::SdkAnswers::shared().set("microblog.login", {"allow"});
        plat::SocialShare::shared().login(c.platform, nullptr);
        UiDriver::runUntilIdle();
        plat::NotificationCenter::defaultCenter().post(TKBindAccountViewController::kBindSuccessNotification,
                                                       plat::Value(c.number));
        UiDriver::runUntilIdle();
        ASSERT_TRUE(share->listTable());
        auto& table = *share->listTable();
        EXPECT_EQ(table.numberOfRowsInSection(0), 4);
        EXPECT_EQ(UiDriver::hud(), nullptr);
        // Friends of one name are chosen together; one without a name cannot be chosen.
        tapRow(table, 2);
        tapRow(table, 3);
        EXPECT_EQ(cell(table, 0)->innerShareStatus(), 2);
        EXPECT_EQ(cell(table, 1)->innerShareStatus(), 1);
        EXPECT_EQ(cell(table, 3)->innerShareStatus(), 1);
        invite();
        auto compose = std::dynamic_pointer_cast<TKSendWbViewController>(nav->topViewController());
        ASSERT_TRUE(compose);
        EXPECT_EQ(compose->data(), (plat::Value{{"type", c.type - 1}, {"data", {{"link_name", "@小明 @小明 "}}}}));
        // The post goes out: the compose screen closes and the choice is emptied.
        UiDriver::advance(0.5);
        plat::SdkAnswers::shared().set("microblog.post", {"send"});
        auto send = std::dynamic_pointer_cast<plat::Button>(nav->navigationBar()->viewWithTag(TKBarButtonFader::kRightTag));
        ASSERT_TRUE(send);
        UiDriver::tap(*send);
        UiDriver::runUntilIdle();
        settle();
        UiDriver::advance(1);
        EXPECT_EQ(nav->topViewController(), share);
        ASSERT_TRUE(share->listTable());
        EXPECT_EQ(cell(*share->listTable(), 0)->innerShareStatus(), 1);
        EXPECT_EQ(cell(*share->listTable(), 2)->innerShareStatus(), 1);

        // Unbound on the account screen.
        plat::SocialShare::shared().unbind(c.platform, nullptr);
        UiDriver::runUntilIdle();
        plat::NotificationCenter::defaultCenter().post(TKBindAccountViewController::kUnBindSuccessNotification,
                                                       plat::Value(c.number));
        UiDriver::runUntilIdle();
        EXPECT_EQ(share->listTable(), nullptr);
        EXPECT_TRUE(UiDriver::isShown(*share->contentView()->bindButton()));
    }
}

// The tab's own bind button: a failed binding shows the kit's text and the button again, with
// no indicator left; a refused friend request of a bound account signs it out.
TEST_F(ShareToFriendTest, BindingFromTheTab) {
    struct Case {
        const char* platform;
        bool sina;
        std::vector<std::string> signIn;  // what the kit hears for one binding
    };
    const Case cases[] = {
        {"sina", true, {"login sina", "account", "friends sina"}},
        {"tencent", false, {"login tencent", "friends tencent"}},
    };
    auto& kit = plat::SocialShare::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        const auto tab = c.sina ? share->btnSina() : share->btnTecent();
        const std::size_t heardBefore = kit.calls().size();
        plat::SdkAnswers::shared().reset();
        kit.setFriends(c.platform, {{"u1", {{"name", "小红"}}}});
        UiDriver::tap(*tab);
        UiDriver::runUntilIdle();
        auto bind = share->contentView()->bindButton();
        ASSERT_TRUE(bind);
        EXPECT_EQ(bind->title(plat::control::Normal), std::optional<std::string>("立即绑定"));

        plat::SdkAnswers::shared().set("microblog.login", {"cancel"});
        UiDriver::tap(*bind);
        UiDriver::runUntilIdle();
        EXPECT_EQ(alertMessage(), TKSNSHelper::shareErrorMsgForErrorCode(plat::SocialShare::kNotAuthorized));
        closeAlert();
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_TRUE(UiDriver::isShown(*bind));

        plat::SdkAnswers::shared().set("microblog.login", {"allow"});
        UiDriver::tap(*bind);
        UiDriver::runUntilIdle();
        ASSERT_TRUE(share->listTable());
        EXPECT_EQ(share->listTable()->numberOfRowsInSection(0), 1);
        EXPECT_EQ(kit.loginPresenter(), share);

        // Friends that come after the passenger left the tab stay out of the next one.
        UiDriver::tap(*tab);
        UiDriver::tap(*share->btnWx());
        UiDriver::runUntilIdle();
        EXPECT_EQ(share->listTable(), nullptr);
        EXPECT_EQ(UiDriver::hud(), nullptr);

        // Back on the screen with an expired sign-in.
        plat::SdkAnswers::shared().set("microblog.friends", {"5027"});
        UiDriver::tap(*tab);
        UiDriver::runUntilIdle();
        EXPECT_EQ(alertMessage(), TKSNSHelper::shareErrorMsgForErrorCode(5027));
        closeAlert();
        EXPECT_FALSE(kit.isAuthorized(c.platform));
        EXPECT_TRUE(UiDriver::isShown(*bind));
        EXPECT_EQ(UiDriver::hud(), nullptr);

        std::vector<std::string> calls;
        for (std::size_t i = heardBefore; i < kit.calls().size(); ++i) {
            const std::string& call = kit.calls()[i];
            if (call.rfind("login", 0) == 0 || call.rfind("friends", 0) == 0 || call == "account") calls.push_back(call);
        }
        std::vector<std::string> expected = c.signIn;  // cancelled
        expected.insert(expected.end(), c.signIn.begin(), c.signIn.end());  // allowed
        const std::string friends = std::string("friends ") + c.platform;
        expected.insert(expected.end(), {friends, friends});  // left at once; expired
        EXPECT_EQ(calls, expected);
    }
}

// The chat-app tab hides the invite button and shares the invitation page; the picture of the
// screen with contacts listed and some chosen goes to docs/example-invite.png.
TEST_F(ShareToFriendTest, ChatAppTabAndTheScreensPicture) {
    allowContacts();
    auto table = share->adrvc()->tableView();
    tapRow(*table, 3);
    tapRow(*table, 4);
    table->scrollToRow({0, 0}, plat::TableViewScrollPosition::Top, false);
    writeDocs("example-invite.png");
    // Each tab's circle stands whole inside its button, clear of the edges the bar's shadow and
    // the next tab touch: no ink in the outer 5 points.
    for (const auto& tab : {share->btnAddress(), share->btnSina(), share->btnTecent(), share->btnWx()}) {
        const plat::PixelBuffer px = plat::render::renderView(*tab, 2);
        int edge = 0, inside = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                const bool ink = (px.argb[static_cast<std::size_t>(y * px.width + x)] >> 24) != 0;
                const bool outer = x < 10 || y < 10 || x >= px.width - 10 || y >= px.height - 10;
                (outer ? edge : inside) += ink ? 1 : 0;
            }
        EXPECT_EQ(edge, 0);
        EXPECT_GT(inside, 2000);
    }

    UiDriver::tap(*share->btnWx());
    UiDriver::runUntilIdle();
    EXPECT_FALSE(UiDriver::isShown(*share->button()));
    EXPECT_EQ(share->listTable(), nullptr);
    ASSERT_TRUE(UiDriver::tapText("邀请微信好友"));
    auto sheet = UiDriver::actionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "分享到微信");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"分享给好友", "分享到朋友圈", "取消"}));
    UiDriver::answerActionSheet("分享到朋友圈");
    UiDriver::runUntilIdle();
    const auto& calls = plat::SocialShare::shared().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "share wxtimeline"), calls.end());
    EXPECT_EQ(plat::SocialShare::shared().shareData().title, kTKDefaultWeixinShareTitle);

    UiDriver::tap(*share->btnSina());
    UiDriver::runUntilIdle();
    EXPECT_TRUE(UiDriver::isShown(*share->button()));
}

// The picture's bytes as a vCard carries them inline.
std::string base64(const plat::Data& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// A picture that decodes: a 64 x 64 blue square as PNG bytes (made in dir); empty if it could
// not be made.
plat::Data plainPng(const std::string& dir) {
    plat::PixelBuffer px;
    px.width = px.height = 64;
    px.argb.assign(64u * 64u, 0xFF3A8EE8u);
    const std::string file = dir + "/p.png";
    if (!plat::render::writePng(px, file)) return {};
    return plat::file::read(file).value_or(plat::Data{});
}

// Contact pictures stay encoded: only the rows on screen are decoded, at the 35-point avatar's
// size, within the cache's budget, and a row scrolled away and back is decoded again. (Each
// picture was once decoded whole and kept for as long as the list lived: 16 MiB for one of
// 2048 x 2048 that takes 16 KB in the file.)
TEST_F(ShareToFriendTest, ContactPicturesAreDecodedForTheRowsOnScreenOnly) {
    // Three pictures, each person's bytes its own copy.
    std::vector<std::string> pictures;
    for (const std::uint32_t colour : {0xFFE86A3Au, 0xFF3A8EE8u, 0xFF4CB050u}) {
        plat::PixelBuffer px;
        px.width = px.height = 1024;
        px.argb.assign(1024u * 1024u, colour);
        // A lighter top half, so the scaled avatar shows a picture of its own.
        std::fill(px.argb.begin(), px.argb.begin() + 512 * 1024, 0xFFF0F0F0u);
        const std::string png = PlatformTest::root() + "/p.png";
        ASSERT_TRUE(plat::render::writePng(px, png));
        const auto bytes = plat::file::read(png);
        ASSERT_TRUE(bytes);
        pictures.push_back(base64(*bytes));
    }
    std::string book;
    for (int i = 0; i < 60; ++i)
        book += "BEGIN:VCARD\nVERSION:3.0\nN:联系人;" + std::to_string(100 + i) + ";;;\nTEL:1380013" +
                std::to_string(8100 + i) + "\nPHOTO;ENCODING=b;TYPE=PNG:" + pictures[i % 3] + "\nEND:VCARD\n";
    book += "BEGIN:VCARD\nVERSION:3.0\nN:啊;无图;;;\nTEL:13800138999\nEND:VCARD\n";  // sorts first
    ASSERT_TRUE(plat::file::writeAtomic(contactsFile, book));
    auto& cache = plat::PictureCache::shared();
    allowContacts();
    ASSERT_EQ(rows().size(), 61u);
    auto table = share->adrvc()->tableView();
    UiDriver::layout();
    UiDriver::settleBackground();  // the pictures decode on workers

    // The first row has no picture; the others on screen show theirs at 70 x 70 pixels.
    const auto first = cell(*table, 0);
    UiDriver::settleBackground();
    ASSERT_TRUE(first && first->upicImage()->image());
    EXPECT_EQ(first->upicImage()->image()->name(), "share_default_head");
    const auto visible = table->visibleCells();
    ASSERT_GE(visible.size(), 5u);
    for (const auto& c : visible) {
        const auto row = std::dynamic_pointer_cast<TKWeiboContactCell>(c);
        if (row == first) continue;
        const auto image = row->upicImage()->image();
        ASSERT_TRUE(image && image->hasPixels());
        EXPECT_EQ(image->pixels()->width, 70);
        EXPECT_EQ(image->pixels()->height, 70);
        EXPECT_EQ(image->size(), (plat::Size{35, 35}));
    }
    const std::size_t decodedOnOpen = cache.decodes();
    EXPECT_LE(decodedOnOpen, visible.size() + 2);
    writeDocs("example-contact-pictures.png");

    // With room for ten avatars, going to the end and back decodes the first rows again.
    cache.setBudgetBytes(10 * 70 * 70 * 4);
    cell(*table, 60);
    UiDriver::settleBackground();
    EXPECT_LE(cache.decodedBytes(), 10u * 70 * 70 * 4);
    const std::size_t beforeBack = cache.decodes();
    const auto again = cell(*table, 1);
    UiDriver::settleBackground();
    ASSERT_TRUE(again && again->upicImage()->image() && again->upicImage()->image()->hasPixels());
    EXPECT_EQ(again->upicImage()->image()->pixels()->width, 70);
    EXPECT_GT(cache.decodes(), beforeBack);
    EXPECT_LE(cache.decodes(), beforeBack + visible.size() + 2);
}

// A row that leaves the screen before its picture's turn lets go of its wait: scrolling
// through 60 contacts while the rows' queue is held (a slow picture decoding) decodes only
// the pictures of the rows shown at the end; the others are skipped when their turn comes.
TEST_F(ShareToFriendTest, RowsScrolledAwayBeforeTheirTurnAreNotDecoded) {
    const plat::Data plain = plainPng(PlatformTest::root());
    ASSERT_FALSE(plain.empty());
    std::string book;
    for (int i = 0; i < 60; ++i)
        book += "BEGIN:VCARD\nVERSION:3.0\nN:联系人;" + std::to_string(100 + i) + ";;;\nTEL:1380013" +
                std::to_string(8100 + i) + "\nPHOTO;ENCODING=b;TYPE=PNG:" + base64(plain) + "\nEND:VCARD\n";
    ASSERT_TRUE(plat::file::writeAtomic(contactsFile, book));
    auto& cache = plat::PictureCache::shared();
    allowContacts();
    ASSERT_EQ(rows().size(), 60u);
    auto table = share->adrvc()->tableView();
    UiDriver::layout();
    UiDriver::settleBackground();  // the first screen's pictures
    const std::size_t decodedBefore = cache.decodes();
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    plat::rowPictureQueue().add([gate] { gate.wait(); });
    for (int row = 0; row < 60; row += 3) cell(*table, row);
    cell(*table, 59);
    const std::size_t asked = plat::rowPictureQueue().operationCount() - 1;
    EXPECT_GE(asked, 40u);  // each row past the first screen asked as it came on screen
    open.set_value();
    UiDriver::settleBackground();
    const auto visible = table->visibleCells();
    EXPECT_LE(cache.decodes() - decodedBefore, visible.size());
    EXPECT_EQ(cache.decodes() - decodedBefore + cache.skippedDecodes(), asked);
    for (const auto& c : visible) {
        const auto row = std::dynamic_pointer_cast<TKWeiboContactCell>(c);
        ASSERT_TRUE(row && row->upicImage()->image());
        EXPECT_TRUE(row->upicImage()->image()->hasPixels());
    }
}

// Contact pictures within every bound that would take seconds to decode (one JPEG scan repeated
// thousands of times, a PNG whose data inflates a thousandfold) never hold the main loop: rows decode on workers,
// the decoder refuses them within its work bound, the rows keep the default head and each says
// so in one line, once.
TEST_F(ShareToFriendTest, PicturesThatWouldStallLeaveTheRowsTheirPlaceholder) {
    const plat::Data bomb = scanBombJpeg(), flood = inflateBombPng(2048, 2048, 256), plain = plainPng(PlatformTest::root());
    ASSERT_FALSE(plain.empty());
    const std::string book =
        "BEGIN:VCARD\nVERSION:3.0\nN:阿;扫描;;;\nTEL:13800138001\nPHOTO;ENCODING=b;TYPE=JPEG:" + base64(bomb) +
        "\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:阿;块;;;\nTEL:13800138002\nPHOTO;ENCODING=b;TYPE=PNG:" +
        base64(flood) + "\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nN:阿;好图;;;\nTEL:13800138003\nPHOTO;ENCODING=b:" +
        base64(plain) + "\nEND:VCARD\n";
    ASSERT_TRUE(plat::file::writeAtomic(contactsFile, book));
    ASSERT_TRUE(UiDriver::alert());
    testing::internal::CaptureStderr();
    UiDriver::answerAlert("确定");
    ASSERT_TRUE(turnMainLoopUntil([&] { return rows().size() == 3 && plat::allQueuesIdle(); }));
    plat::RunLoop::main().advance(1);  // the alert goes
    UiDriver::layout();  // the rows are made and ask for their pictures
    ASSERT_TRUE(turnMainLoopUntil([] { return plat::allQueuesIdle(); }));
    plat::RunLoop::main().runUntilIdle();  // what the workers posted last
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(plat::ImageDecoder::decodesOnMainThread(), 0u);
    EXPECT_EQ(linesWith(log, "is not shown"), 2) << log;
    EXPECT_EQ(linesWith(log, "more than 100 scans"), 1) << log;
    EXPECT_EQ(linesWith(log, "inflates past"), 1) << log;

    auto table = share->adrvc()->tableView();
    std::map<std::string, plat::ImagePtr> shown;
    for (int row = 0; row < 3; ++row) {
        const auto c = std::dynamic_pointer_cast<TKAdrBookTableViewCell>(cell(*table, row));
        ASSERT_TRUE(c);
        shown[c->name()] = c->upicImage()->image();
    }
    ASSERT_TRUE(shown["阿扫描"] && shown["阿块"] && shown["阿好图"]);
    EXPECT_EQ(shown["阿扫描"]->name(), "share_default_head");
    EXPECT_EQ(shown["阿块"]->name(), "share_default_head");
    EXPECT_TRUE(shown["阿好图"]->hasPixels());

    // Shown again, the refused pictures are not decoded nor said again.
    testing::internal::CaptureStderr();
    table->reloadData();
    UiDriver::layout();
    UiDriver::settleBackground();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A book's pictures that do not decode are said one line each while few; past three, the rest
// are summed up in one line for the file when its list goes, however often the rows are shown
// (also when the cache has forgotten a refused picture and decodes it again).
TEST_F(ShareToFriendTest, RefusedPicturesAreSaidEachWhileFewAndSummedUpPerFile) {
    const plat::Data good = plainPng(PlatformTest::root());
    ASSERT_FALSE(good.empty());
    const std::string bomb = base64(scanBombJpeg(256, 200));
    allowContacts();  // once: the screen does not ask again

    struct Case {
        int junk, bombs;  // the rest of the 24 contacts have good pictures
        int said;         // lines while the rows are shown
        std::string summary;  // the line when the list goes; empty: none
    } const cases[] = {
        {1, 0, 1, ""},
        {0, 3, 3, ""},
        {6, 2, 3, "contacts.vcf: 8 pictures are not shown, 5 more than said above; the commonest reason (6): "
                  "neither PNG nor JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.junk << " junk, " << c.bombs << " scan bombs");
        std::string book;
        for (int i = 0; i < 24; ++i) {
            const std::string picture = i < c.junk              ? base64(plat::Data(40, static_cast<unsigned char>(i)))
                                        : i < c.junk + c.bombs ? bomb
                                                               : base64(good);
            book += "BEGIN:VCARD\nVERSION:3.0\nN:联系人;" + std::to_string(10 + i) + ";;;\nTEL:138001381" +
                    std::to_string(10 + i) + "\nPHOTO;ENCODING=b:" + picture + "\nEND:VCARD\n";
        }
        ASSERT_TRUE(plat::file::writeAtomic(contactsFile, book));
        testing::internal::CaptureStderr();
        restart();
        UiDriver::settleBackground();
        ASSERT_EQ(rows().size(), 24u);
        // Room for two avatars: going down and back forgets the refusals, which decode again.
        plat::PictureCache::shared().setBudgetBytes(2 * 70 * 70 * 4);
        auto table = share->adrvc()->tableView();
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 0; row < 24; ++row) {
                cell(*table, pass == 0 ? row : 23 - row);
                UiDriver::settleBackground();
            }
        // Every row decoded once, and the refused ones at the top again on the way back.
        EXPECT_GE(plat::PictureCache::shared().decodes(), static_cast<std::size_t>(24 + c.junk + c.bombs));
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesWith(shown, "contacts.vcf: a picture of"), c.said) << shown;
        EXPECT_EQ(linesWith(shown, "pictures are not shown"), 0) << shown;
        // Each with its reason; which three of many are said depends on the workers' order.
        const int junkSaid = linesWith(shown, "is not shown: neither PNG nor JPEG");
        const int bombsSaid = linesWith(shown, "is not shown: a damaged JPEG (more than 100 scans)");
        EXPECT_EQ(junkSaid + bombsSaid, c.said) << shown;
        if (c.said == c.junk + c.bombs) {
            EXPECT_EQ(bombsSaid, c.bombs) << shown;
        }

        // The list goes with its screen.
        table.reset();
        testing::internal::CaptureStderr();
        window->setRootViewController(nullptr);
        share.reset();
        nav.reset();
        UiDriver::settleBackground();
        const std::string closed = testing::internal::GetCapturedStderr();
        if (c.summary.empty()) {
            EXPECT_EQ(closed, "");
        } else {
            EXPECT_EQ(linesWith(closed, c.summary), 1) << closed;
        }
        EXPECT_EQ(linesWith(closed, "is not shown"), 0) << closed;
    }
}

}  // namespace
}  // namespace tuka::test

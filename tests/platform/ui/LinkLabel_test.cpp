// The label with links: what it finds in a text, the links an owner adds, taps that open a
// link (asking the delegate first), and links drawn in their colour.
#include <gtest/gtest.h>

#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;

namespace {

using LinkLabelTest = tuka::test::UiTest;

// Keeps only each link's url, in the order given, so that a whole list of found links can be
// checked against a list of strings.
std::vector<std::string> urls(const std::vector<TextLink>& links) {
    std::vector<std::string> out;
    for (const auto& l : links) out.push_back(l.url);
    return out;
}

TEST_F(LinkLabelTest, DetectsAddressesAndPhoneNumbersOnlyWhenAsked) {
    struct Case {
        std::string text;
        unsigned kinds;
        std::vector<std::string> found;
    };
    // Each case pairs a text and the kinds of link asked for with the urls expected. A bare www
    // address gains an http scheme, and trailing punctuation or brackets are left out. A match
    // inside a longer word is not a link. A phone number is found only with its flag and is given
    // as a tel url without its dashes. The digits inside a url are not taken for a phone number,
    // and empty text yields nothing.
    const Case cases[] = {
        {"网址:www.tuka.example，欢迎访问", LinkLabel::DetectLinks, {"http://www.tuka.example"}},
        {"see https://a.example/x?y=1. Then", LinkLabel::DetectLinks, {"https://a.example/x?y=1"}},
        {"(http://a.example)", LinkLabel::DetectLinks, {"http://a.example"}},
        {"mywww.example and xhttp://b", LinkLabel::DetectLinks, {}},
        {"电话:400-810-8888", LinkLabel::DetectLinks, {}},
        {"电话:400-810-8888", LinkLabel::DetectLinks | LinkLabel::DetectPhoneNumbers, {"tel:4008108888"}},
        {"编号 12345 不是电话", LinkLabel::DetectPhoneNumbers, {}},
        {"http://c.example/1234567", LinkLabel::DetectLinks | LinkLabel::DetectPhoneNumbers,
         {"http://c.example/1234567"}},
        {"", LinkLabel::DetectLinks | LinkLabel::DetectPhoneNumbers, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(urls(LinkLabel::detect(c.text, c.kinds)), c.found);
    }
    // The from and to fields are byte offsets into the UTF-8 text. Cutting the text by them gives
    // back the number as written, dashes included, even though the url drops them.
    const auto links = LinkLabel::detect("电话:400-810-8888", LinkLabel::DetectPhoneNumbers);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(std::string("电话:400-810-8888").substr(links[0].from, links[0].to - links[0].from), "400-810-8888");
}

TEST_F(LinkLabelTest, AddedLinksMustFallOnWholeCharactersAndNotOverlap) {
    auto label = LinkLabel::create({0, 0, 280, 100});
    label->setText("客服 www.tuka.example 电话");  // "客服 " is 7 bytes
    ASSERT_EQ(label->links().size(), 1u);
    // rfind gives the byte offset of the last two characters. At three bytes each, phone + 6 ends
    // exactly at the end of the text.
    const std::size_t phone = label->text().rfind("电话");
    EXPECT_FALSE(label->addLink("tel:1", 1, 3));             // inside a character
    EXPECT_FALSE(label->addLink("tel:1", 8, 12));            // over the address
    EXPECT_FALSE(label->addLink("tel:1", phone, phone + 100));  // past the end
    EXPECT_FALSE(label->addLink("tel:1", phone, phone));     // empty
    // This range starts and ends on whole characters, misses the detected address and is not
    // empty, so it is accepted. It then appears after the address in links().
    EXPECT_TRUE(label->addLink("tel:1", phone, phone + 6));
    EXPECT_EQ(urls(label->links()), (std::vector<std::string>{"http://www.tuka.example", "tel:1"}));
}

// Records the url of every link it is asked about and answers with follow. Every link gets a pure
// red style, so that the drawing check below can find it.
struct RefusingDelegate : LinkLabelDelegate {
    bool follow = true;
    std::vector<std::string> asked;
    bool linkLabelShouldFollowLink(LinkLabel&, const TextLink& link) override {
        asked.push_back(link.url);
        return follow;
    }
    std::optional<LinkStyle> linkLabelStyleForLink(LinkLabel&, const TextLink&) override {
        return LinkStyle{Color::rgb(255, 0, 0), false};
    }
};

TEST_F(LinkLabelTest, ATapOnALinkAsksTheDelegateAndOpensIt) {
    auto window = Window::create();
    window->makeKeyAndVisible();
    auto label = LinkLabel::create({0, 100, 320, 60});
    label->setFont(Font::system(20));
    label->setText("https://tuka.example/help 帮助");
    window->addSubview(label);
    auto delegate = std::make_shared<RefusingDelegate>();
    label->setDelegate(delegate);
    // linkAt takes points in the label's own coordinates. The point (10, 10) falls on the start of
    // the url, drawn in the 20-point font.
    ASSERT_TRUE(label->linkAt({10, 10}));
    EXPECT_FALSE(label->linkAt({10, 55}));  // under the text

    // With follow false, the tap still asks the delegate but opens nothing. The later count of two
    // shows that both taps asked.
    delegate->follow = false;
    tuka::test::UiDriver::tap(tuka::test::UiDriver::screenPoint(*label, {10, 10}));
    EXPECT_TRUE(Application::shared().openedURLs().empty());
    delegate->follow = true;
    tuka::test::UiDriver::tap(tuka::test::UiDriver::screenPoint(*label, {10, 10}));
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"https://tuka.example/help"});
    EXPECT_EQ(delegate->asked.size(), 2u);

    // The link is drawn in the delegate's colour, the rest in the text colour.
    const PixelBuffer px = render::renderView(*label, 1);
    // Only the first 60 columns, where the url begins, are searched. A pixel counts as red when
    // its red byte (bits 16 to 23 of ARGB) is above 180 and its green and blue bytes are below 80.
    bool red = false;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::uint32_t p = px.argb[static_cast<std::size_t>(y * px.width + x)];
            if (((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) red = true;
        }
    EXPECT_TRUE(red);
}

}  // namespace

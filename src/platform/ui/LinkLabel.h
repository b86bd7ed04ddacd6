#pragma once
// A text of several lines, laid out from the top, whose links can be tapped. A link is a byte
// range of the text with an address: found by detection (web addresses by default; phone
// numbers only when asked for) or added by the owner. Links are drawn in the link colour; a tap
// on one asks the delegate and then opens its address through the application. Main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace plat {

class LinkLabel;

struct TextLink {
    std::size_t from = 0, to = 0;  // bytes of the text
    std::string url;
    bool operator==(const TextLink&) const = default;
};

struct LinkStyle {
    Color color = Color::rgb(0, 0, 238);
    bool underline = true;
};

class LinkLabelDelegate {
public:
    virtual ~LinkLabelDelegate() = default;
    virtual bool linkLabelShouldFollowLink(LinkLabel&, const TextLink&) { return true; }
    // nullopt: the label's own link style.
    virtual std::optional<LinkStyle> linkLabelStyleForLink(LinkLabel&, const TextLink&) { return std::nullopt; }
};

class LinkLabel : public View {
public:
    enum Detect : unsigned { DetectNone = 0, DetectLinks = 1u << 0, DetectPhoneNumbers = 1u << 1 };

    static std::shared_ptr<LinkLabel> create(const Rect& frame = {});
    explicit LinkLabel(Key, const Rect& frame = {});
    const char* className() const override { return "LinkLabel"; }

    std::weak_ptr<LinkLabelDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<LinkLabelDelegate> d) { delegate_ = std::move(d); }

    const std::string& text() const { return text_; }
    // Replaces the text and its links by those detected in it.
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    const LinkStyle& linkStyle() const { return linkStyle_; }
    void setLinkStyle(LinkStyle style);
    // Which kinds setText detects (DetectLinks by default).
    unsigned detectTypes() const { return detect_; }
    void setDetectTypes(unsigned kinds) { detect_ = kinds; }

    // A link over bytes [from, to) of the text; false when the range is not inside the text,
    // does not fall on whole characters, or overlaps a link.
    bool addLink(const std::string& url, std::size_t from, std::size_t to);
    const std::vector<TextLink>& links() const { return links_; }
    // The link under a point of the label's bounds.
    std::optional<TextLink> linkAt(Point point) const;

    // The detection alone (tests and owners that lay out their own text).
    static std::vector<TextLink> detect(const std::string& text, unsigned kinds);

    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override { return text_; }
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    LinkStyle styleFor(const TextLink& link);

    std::weak_ptr<LinkLabelDelegate> delegate_;
    std::string text_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    LinkStyle linkStyle_;
    unsigned detect_ = DetectLinks;
    std::vector<TextLink> links_;
    std::optional<TextLink> pressed_;
};

using LinkLabelPtr = std::shared_ptr<LinkLabel>;

}  // namespace plat

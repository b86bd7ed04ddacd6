/*
 * Finds web addresses and phone numbers in a label's text as byte ranges, draws them in a link
 * style, and opens the one that is tapped. setText runs detect with the current kinds and replaces
 * links_ with the result, while addLink adds owner ranges that stay sorted by start and never
 * overlap. draw turns each link into a coloured run, asking the delegate for a style per link.
 * touchesBegan remembers the link under the finger, and touchesEnded opens it only when the finger
 * lifts over the same link and the delegate agrees. setDetectTypes takes effect at the next
 * setText.
 */
#include "platform/ui/LinkLabel.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Touch.h"

namespace plat {

namespace {

// A UTF-8 continuation byte has the top bits 10, so a range boundary on one would split a
// character.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool startsWith(const std::string& text, std::size_t at, const char* prefix) {
    const std::string p(prefix);
    // Stops a prefix that would run past the end of the text from reading out of range.
    if (at + p.size() > text.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != p[i]) return false;
    return true;
}

// Characters an address runs on: printable ASCII but blanks, quotes and brackets.
bool isUrlChar(unsigned char c) {
    return c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '(' && c != ')' && c != '[' &&
           c != ']' && c != '{' && c != '}' && c != '\'';
}

void detectUrls(const std::string& text, std::vector<TextLink>& out) {
    for (std::size_t i = 0; i < text.size();) {
        const bool atWordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        std::size_t schemeEnd = 0;
        std::string prefix;
        if (atWordStart && startsWith(text, i, "https://")) schemeEnd = i + 8;
        else if (atWordStart && startsWith(text, i, "http://")) schemeEnd = i + 7;
        else if (atWordStart && startsWith(text, i, "www.")) schemeEnd = i + 4, prefix = "http://";
        if (!schemeEnd) {
            ++i;
            continue;
        }
        // Extends over address characters from the end of the scheme.
        std::size_t end = schemeEnd;
        while (end < text.size() && isUrlChar(static_cast<unsigned char>(text[end]))) ++end;
        // Sentence punctuation after an address is not part of it.
        while (end > schemeEnd && std::string(".,;:!?").find(text[end - 1]) != std::string::npos) --end;
        if (end > schemeEnd) out.push_back({i, end, prefix + text.substr(i, end - i)});
        // end is never below schemeEnd, which is past i, so the scan resumes after the address and
        // always moves forward.
        i = std::max(end, i + 1);
    }
}

// Finds runs that start with a digit or '+' and go on with digits, '-' or ' '. "+1 555-123-4567 x"
// gives 11 digits, the trailing blank is trimmed, and the url is "tel:+15551234567".
void detectPhones(const std::string& text, std::vector<TextLink>& out) {
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '+') {
            ++i;
            continue;
        }
        std::size_t end = i, digits = 0;
        // The number keeps only the leading '+' and the digits, because separators do not belong
        // in the tel: address.
        std::string number = text[i] == '+' ? "+" : "";
        if (text[i] == '+') ++end;
        while (end < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[end]);
            if (std::isdigit(c)) {
                ++digits;
                number += static_cast<char>(c);
            } else if (c != '-' && c != ' ') {
                break;
            }
            ++end;
        }
        while (end > i && (text[end - 1] == '-' || text[end - 1] == ' ')) --end;
        // Runs with fewer than 7 or more than 15 digits are skipped, so "2024" or a lone "+" is
        // not a phone.
        if (digits >= 7 && digits <= 15) out.push_back({i, end, "tel:" + number});
        i = std::max(end, i + 1);
    }
}

// Half-open ranges overlap only when each starts before the other ends; [0,5) and [5,9) do not.
bool overlaps(const TextLink& a, std::size_t from, std::size_t to) { return a.from < to && from < a.to; }

}  // namespace

std::shared_ptr<LinkLabel> LinkLabel::create(const Rect& frame) { return std::make_shared<LinkLabel>(Key{}, frame); }

LinkLabel::LinkLabel(Key, const Rect& frame) : View(Key{}, frame) {}

// Addresses are found first, and a phone is kept only when it overlaps no address, so digits
// inside an address never become a phone. The result is sorted by start.
std::vector<TextLink> LinkLabel::detect(const std::string& text, unsigned kinds) {
    std::vector<TextLink> found;
    if (kinds & DetectLinks) detectUrls(text, found);
    if (kinds & DetectPhoneNumbers) {
        std::vector<TextLink> phones;
        detectPhones(text, phones);
        for (auto& p : phones)
            if (std::none_of(found.begin(), found.end(), [&](const TextLink& l) { return overlaps(l, p.from, p.to); }))
                found.push_back(std::move(p));
    }
    std::sort(found.begin(), found.end(), [](const TextLink& a, const TextLink& b) { return a.from < b.from; });
    return found;
}

// Drops links added through addLink and any pending press, so a touch that began on the old text
// cannot open a link from the new one.
void LinkLabel::setText(std::string text) {
    text_ = std::move(text);
    links_ = detect(text_, detect_);
    pressed_.reset();
    setNeedsDisplay();
}

void LinkLabel::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void LinkLabel::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void LinkLabel::setLinkStyle(LinkStyle style) {
    linkStyle_ = style;
    setNeedsDisplay();
}

// Rejects empty or out-of-range ranges, ends that split a UTF-8 character, and overlap with any
// link, detected ones included; to equal to the text size means the end of the text.
bool LinkLabel::addLink(const std::string& url, std::size_t from, std::size_t to) {
    if (from >= to || to > text_.size()) return false;
    if (isContinuation(static_cast<unsigned char>(text_[from])) ||
        (to < text_.size() && isContinuation(static_cast<unsigned char>(text_[to]))))
        return false;
    if (std::any_of(links_.begin(), links_.end(), [&](const TextLink& l) { return overlaps(l, from, to); }))
        return false;
    links_.push_back({from, to, url});
    // Re-sorts by start so links_ keeps the same order that detect returns.
    std::sort(links_.begin(), links_.end(), [](const TextLink& a, const TextLink& b) { return a.from < b.from; });
    setNeedsDisplay();
    return true;
}

// Turns the point into a byte index with the same font and width as the drawn text, then returns
// the first link whose half-open range holds that index.
std::optional<TextLink> LinkLabel::linkAt(Point point) const {
    if (links_.empty()) return std::nullopt;
    const auto index = text::indexAt(text_, font_, bounds().width(), point);
    if (!index) return std::nullopt;
    for (const auto& link : links_)
        if (*index >= link.from && *index < link.to) return link;
    return std::nullopt;
}

// A delegate that is still alive may give a style for each link; otherwise the label's style is
// used.
LinkStyle LinkLabel::styleFor(const TextLink& link) {
    if (auto d = delegate_.lock())
        if (auto style = d->linkLabelStyleForLink(*this, link)) return *style;
    return linkStyle_;
}

Size LinkLabel::sizeThatFits(Size size) const {
    // A width of zero or less falls back to the current bounds width.
    return text::measure(text_, font_, {size.width > 0 ? size.width : bounds().width(), 0});
}

// Wraps the text over as many lines as it needs; each link becomes a run with its own colour and
// underline over its byte range.
void LinkLabel::draw(GraphicsContext& ctx, const Rect&) {
    if (text_.empty()) return;
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    for (const auto& link : links_) {
        const LinkStyle s = styleFor(link);
        style.runs.push_back({link.from, link.to, s.color, s.underline});
    }
    ctx.drawText(text_, bounds(), style);
}

void LinkLabel::touchesBegan(const TouchSet& touches, const Event&) {
    // Cleared first, so a touch that lands off every link leaves nothing pressed.
    pressed_.reset();
    if (!touches.empty()) pressed_ = linkAt(touches.front()->locationInView(this));
}

void LinkLabel::touchesEnded(const TouchSet& touches, const Event&) {
    // Holds a strong reference so the label outlives this call even if the delegate or the opened
    // address releases it.
    auto keep = shared_from_this();
    // The press is cleared whatever happens next, so one press can open a link at most once.
    const auto pressed = std::exchange(pressed_, std::nullopt);
    // TextLink equality compares range and url, so the finger must lift over the same link it went
    // down on.
    if (!pressed || touches.empty() || linkAt(touches.front()->locationInView(this)) != pressed) return;
    auto d = delegate_.lock();
    // With no delegate the link is always followed.
    if (d && !d->linkLabelShouldFollowLink(*this, *pressed)) return;
    Application::shared().openURL(pressed->url);
}

void LinkLabel::touchesCancelled(const TouchSet&, const Event&) { pressed_.reset(); }

}  // namespace plat

/*
 * Implements the shared helpers declared in TKGlobal.h. Every text test goes through validText,
 * which reads the text view an AnyValue carries, so a decoded value that is not a string fails
 * like an absent one. Name cleaning walks the UTF-8 bytes with ICU and keeps or drops each
 * character by its general category and a fixed punctuation set. Store links join one app
 * identifier with a form chosen by the system version. The centred button builds on
 * createBtnfromPoint, and the amount templates turn fen into yuan before replacing their markers.
 */
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/TKAddress.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace {

// The application's identifier in the platform's app store.
constexpr std::string_view kAppStoreId = "1000000001";

// True only for a present text of at least one byte; a whitespace-only text still counts.
bool validText(const TKGlobal::AnyValue& value) { return value.text() && !value.text()->empty(); }

bool validTextContaining(const TKGlobal::AnyValue& value, std::string_view part) {
    return validText(value) && value.text()->find(part) != std::string_view::npos;
}

// Joins the prefix, the app identifier and the suffix, so both link forms share the one
// identifier.
std::string storeLink(std::string_view before, std::string_view after) {
    std::string link;
    link.append(before).append(kAppStoreId).append(after);
    return link;
}

// Stretched with a left cap of half the width and no top cap.
plat::ImagePtr stretchedFromMiddle(const plat::ImagePtr& image) {
    if (!image) return nullptr;
    // A left cap of half the width and a top cap of 0 leave a one-point column to stretch, so the
    // image's ends keep their shape at any button width.
    return image->stretchable(static_cast<int>(image->size().width / 2), 0);
}

// Picks between the two store link forms; versions below 7.0 get the older form.
bool systemSevenOrLater() { return plat::Device::current().systemVersionNumber() >= 7.0; }

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again and the loop ends.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Punctuation that cannot be part of a name, besides white space and symbols.
const std::set<UChar32>& nameStopCharacters() {
    // Built once on first use; the static local's initialisation is thread-safe in C++11.
    // Characters listed twice collapse to one entry in the set.
    static const std::set<UChar32> set = [] {
        static const std::string list = "@／：；（）¥「」＂、[]{}#%-*+=_\\|~＜＞$€^•'@#$%^&*()_+'\"";
        std::set<UChar32> characters;
        const auto* s = reinterpret_cast<const uint8_t*>(list.data());
        const auto length = static_cast<int32_t>(list.size());
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            // U8_NEXT advances i past one character and yields a negative value for an ill-formed
            // sequence.
            U8_NEXT(s, i, length, c);
            characters.insert(c);
        }
        return characters;
    }();
    return set;
}

bool dropFromName(UChar32 c) {
    // Ill-formed bytes are dropped, so the result holds only well-formed UTF-8.
    if (c < 0) return true;  // not UTF-8
    if (isWhitespaceOrNewline(static_cast<char32_t>(c))) return true;
    switch (u_charType(c)) {
        case U_UNASSIGNED:  // unassigned code points and non-characters
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
            return true;
        default:
            // Letters, digits, marks and punctuation are kept unless they appear in the stop set.
            return nameStopCharacters().count(c) > 0;
    }
}

}  // namespace

plat::ImagePtr TKGlobal::imageNamed(const std::string& name) { return plat::Image::named(name); }

plat::ImagePtr TKGlobal::imageNamedInMainBundle(const std::string& name) { return imageNamed(name); }

void TKGlobal::telePhoneCall(const std::string& phoneNumber) {
    // Only a model reported exactly as "iPhone" dials; every other device shows the alert with the
    // number instead.
    if (plat::Device::current().model() == "iPhone") {
        plat::Application::shared().openURL("telprompt://" + phoneNumber);
        return;
    }
    plat::AlertView::create("提示", "您的设备不支持电话，请用其他电话拨打:" + phoneNumber, {}, "确定")->show();
}

bool TKGlobal::isValidString(const AnyValue& value) { return validText(value); }

bool TKGlobal::isValidArray(const AnyValue& value) { return value.value() && value.value()->is_array(); }

bool TKGlobal::isValidDictionary(const AnyValue& value) { return value.value() && value.value()->is_object(); }

bool TKGlobal::isValidInteger(std::int32_t value) { return value >= 0; }

bool TKGlobal::isValidDistance(const AnyValue& value) {
    // The view is copied into a std::string for the number parser; a negative reading fails the
    // test.
    return validText(value) && textDoubleValue(std::string(*value.text())) >= 0.0;
}

bool TKGlobal::isValidTime(const AnyValue& value) {
    return validText(value) && textIntValue(std::string(*value.text())) >= 0;
}

// Both coordinates must be above 0.1, so a position still at 0,0 counts as invalid.
bool TKGlobal::isValidCoor2D(double latitude, double longitude) { return latitude > 0.1 && longitude > 0.1; }

bool TKGlobal::isCityNameMatch(const std::string& name, const std::string& cityName) {
    return safeHasPrefix(name, cityName) || safeHasPrefix(cityName, name);
}

std::string TKGlobal::filterPhoneNumber(const std::string& text) {
    std::string digits;
    for (char c : text) {
        // Keeps only ASCII digits, so "+86 138-0000" becomes "860000" and a text without digits
        // gives "".
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

std::string TKGlobal::filerNameString(const std::string& text) {
    const std::string trimmed = trim(text);
    const auto* s = reinterpret_cast<const uint8_t*>(trimmed.data());
    const auto length = static_cast<int32_t>(trimmed.size());
    std::string kept;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // Appends the original bytes from start to i, so each kept character keeps its exact
        // encoding.
        if (!dropFromName(c)) kept.append(trimmed, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
    return kept;
}

void TKGlobal::skipICloud(const std::optional<std::string>& path) {
    if (!path) return;
    plat::file::setXattr(*path, "com.apple.MobileBackup", std::string_view("\x01", 1));
}

void TKGlobal::showAppStoreReviews() {
    // An absent or empty configured link falls back to the store's review page.
    if (const std::optional<std::string> url = TKSharedState::current()->appCommentUrl(); isValidString(url)) {
        plat::Application::shared().openURL(*url);
    } else {
        plat::Application::shared().openURL(appStoreReviewUrl());
    }
}

std::string TKGlobal::getAppUpdateUrl() {
    if (systemSevenOrLater()) return storeLink("itms-apps://itunes.apple.com/app/id", "");
    return storeLink("itms-apps://itunes.apple.com/cn/app/id", "?mt=8");
}

std::string TKGlobal::appStoreReviewUrl() {
    if (systemSevenOrLater()) return storeLink("itms-apps://itunes.apple.com/app/id", "?action=write-review");
    return storeLink("itms-apps://ax.itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                     "?type=Purple+Software&id=", "");
}

std::shared_ptr<plat::Button> TKGlobal::createBtnfromFrame(const plat::Rect& frame, plat::ImagePtr image,
                                                         plat::ImagePtr highlightImg) {
    auto button = plat::Button::create(plat::ButtonType::Custom, frame);
    button->setBackgroundColor(plat::Color::clear());
    button->setBackgroundImage(std::move(image), plat::control::Normal);
    button->setBackgroundImage(std::move(highlightImg), plat::control::Highlighted);
    return button;
}

std::shared_ptr<plat::Button> TKGlobal::createBtnfromPoint(plat::Point origin, plat::ImagePtr image) {
    const plat::Size size = image ? image->size() : plat::Size{};
    auto button = plat::Button::create(plat::ButtonType::Custom, plat::Rect(origin, size));
    button->setBackgroundColor(plat::Color::clear());
    button->setBackgroundImage(std::move(image), plat::control::Normal);
    return button;
}

std::shared_ptr<plat::Button> TKGlobal::createBtnFromCenter(plat::Point center, const std::string& normalImg,
                                                          const std::string& pressedImg,
                                                          const std::optional<std::string>& text) {
    const plat::ImagePtr normal = imageNamed(normalImg);
    const plat::ImagePtr pressed = imageNamed(pressedImg);
    auto button = createBtnfromPoint(plat::Point{}, stretchedFromMiddle(normal));
    // The frame is set before the centre because setCenter places the button by its current size;
    // the size comes from the frame, not from the image.
    button->setFrame(plat::Rect(0, 0, 201, 41));
    button->setCenter(center);
    button->setTitle(text, plat::control::Normal);
    button->setBackgroundImage(stretchedFromMiddle(pressed), plat::control::Highlighted);
    return button;
}

bool TKGlobal::isEmail(const AnyValue& value) { return validTextContaining(value, "@"); }

bool TKGlobal::isWebSite(const AnyValue& value) { return validTextContaining(value, "www"); }

bool TKGlobal::isPhone(const AnyValue& value) { return validTextContaining(value, "400"); }

std::string TKGlobal::templete(const std::string& templateText, double number) {
    std::string result = templateText;
    // The number is in fen: 1250 becomes 1250 × 0.01 = 12.5, turned into text through a float.
    replaceAll(result, "#", plat::describeFloat(static_cast<float>(number * 0.01)));
    return result;
}

std::string TKGlobal::templete(const std::string& templateText, double number1, double number2) {
    std::string result = templete(templateText, number1);
    // Runs after the "#" pass, so "*" characters brought in by the first replacement are replaced
    // too.
    replaceAll(result, "*", plat::describeFloat(static_cast<float>(number2 * 0.01)));
    return result;
}

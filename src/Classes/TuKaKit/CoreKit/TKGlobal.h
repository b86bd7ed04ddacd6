#pragma once
// Small decisions repeated all over the client: usable texts, lists, numbers and coordinates;
// service-city matching; cleaning typed phone numbers and names; store links; amount templates.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

class TKGlobal {
public:
    // Anything a caller may hand to the validity tests: a text, an absent text, or a decoded
    // value (which is a text only when it holds one).
    class AnyValue {
    public:
        AnyValue(const std::string& text) : text_(text) {}
        AnyValue(const char* text) { if (text) text_ = text; }
        AnyValue(const std::optional<std::string>& text) { if (text) text_ = *text; }
        AnyValue(const plat::Value& value) : value_(&value) {
            if (value.is_string()) text_ = value.get_ref<const std::string&>();
        }
        AnyValue(const std::optional<plat::Value>& value) : AnyValue(value ? AnyValue(*value) : AnyValue(nullptr)) {}
        AnyValue(std::nullptr_t) {}

        const std::optional<std::string_view>& text() const { return text_; }
        const plat::Value* value() const { return value_; }

    private:
        std::optional<std::string_view> text_;
        const plat::Value* value_ = nullptr;
    };

    // The bundle image of that name (the named-image cache); null when there is none.
    static plat::ImagePtr imageNamed(const std::string& name);
    static plat::ImagePtr imageNamedInMainBundle(const std::string& name);

    // Dials through the platform (it asks the passenger first); a device that is not a phone
    // shows an alert with the number instead.
    static void telePhoneCall(const std::string& phoneNumber);

    static bool isValidString(const AnyValue& value);      // a text of length above 0
    static bool isValidArray(const AnyValue& value);       // any array, the empty one too
    static bool isValidDictionary(const AnyValue& value);  // any dictionary, the empty one too
    static bool isValidInteger(std::int32_t value);         // 0 and above
    static bool isValidDistance(const AnyValue& value);    // a valid text reading as >= 0.0
    static bool isValidTime(const AnyValue& value);        // a valid text reading as >= 0
    // Both above 0.1: before the first fix the position is 0,0.
    static bool isValidCoor2D(double latitude, double longitude);

    // The service city whose name begins with the given one or with which it begins, the first
    // in list order; otherwise the name unchanged ("北京市" becomes "北京").
    // Any city model with name() will do.
    template <class City>
    static std::optional<std::string> convertCityName(const std::optional<std::string>& name,
                                                      const std::vector<std::shared_ptr<City>>& cityList) {
        if (!isValidString(name)) return name;
        for (const auto& city : cityList) {
            if (city && isValidString(city->name()) && isCityNameMatch(*name, *city->name())) return *city->name();
        }
        return name;
    }
    // One name begins with the other.
    static bool isCityNameMatch(const std::string& name, const std::string& cityName);

    static std::string filterPhoneNumber(const std::string& text);  // digits only
    // Trimmed, then without white space, undefined characters, symbols and the punctuation
    // that cannot be part of a name.
    static std::string filerNameString(const std::string& text);

    // Keeps the file out of the device backup; errors are ignored.
    static void skipICloud(const std::optional<std::string>& path);

    // Opens the configuration's rating link, or else the application's review page in the store.
    static void showAppStoreReviews();
    // The app-store links of this application; the form depends on the system version.
    static std::string getAppUpdateUrl();
    static std::string appStoreReviewUrl();

    // Buttons with a clear background and background images; the target (held weakly) gets the
    // method on touch-up inside. Methods take nothing, the sender, or the sender and the event.
    static std::shared_ptr<plat::Button> createBtnfromFrame(const plat::Rect& frame, plat::ImagePtr image,
                                                            plat::ImagePtr highlightImg);
    template <class T, class Method>
    static std::shared_ptr<plat::Button> createBtnfromFrame(const plat::Rect& frame, plat::ImagePtr image,
                                                            plat::ImagePtr highlightImg,
                                                            const std::shared_ptr<T>& target, Method selector) {
        return withTarget(createBtnfromFrame(frame, std::move(image), std::move(highlightImg)), target, selector);
    }
    // At the origin with the image's size (zero without an image).
    static std::shared_ptr<plat::Button> createBtnfromPoint(plat::Point origin, plat::ImagePtr image);
    template <class T, class Method>
    static std::shared_ptr<plat::Button> createBtnfromPoint(plat::Point origin, plat::ImagePtr image,
                                                            const std::shared_ptr<T>& target, Method selector) {
        return withTarget(createBtnfromPoint(origin, std::move(image)), target, selector);
    }
    // 201 by 41 points around the centre, with the title and the two named images stretched
    // from the middle.
    static std::shared_ptr<plat::Button> createBtnFromCenter(plat::Point center, const std::string& normalImg,
                                                             const std::string& pressedImg,
                                                             const std::optional<std::string>& text);
    template <class T, class Method>
    static std::shared_ptr<plat::Button> createBtnFromCenter(plat::Point center, const std::string& normalImg,
                                                             const std::string& pressedImg,
                                                             const std::optional<std::string>& text,
                                                             const std::shared_ptr<T>& target, Method selector) {
        return withTarget(createBtnFromCenter(center, normalImg, pressedImg, text), target, selector);
    }

    static bool isEmail(const AnyValue& value);    // a valid text with "@"
    static bool isWebSite(const AnyValue& value);  // a valid text with "www"
    static bool isPhone(const AnyValue& value);    // a valid text with "400"

    // Every "#" of the template replaced by the amount in yuan of a number of fen ("12.5").
    static std::string templete(const std::string& templateText, double number);
    // The same, then every "*" by the second amount.
    static std::string templete(const std::string& templateText, double number1, double number2);

private:
    template <class T, class Method>
    static std::shared_ptr<plat::Button> withTarget(std::shared_ptr<plat::Button> button,
                                                    const std::shared_ptr<T>& target, Method selector) {
        if (target && selector) button->addTarget(target, selector, plat::control::TouchUpInside);
        return button;
    }
};

#pragma once
// The phone's keys, drawn where the keyboard stands while a text field or view is first
// responder and no input view replaces them: letters (with a page of digits and signs behind
// "123") or a number pad, by the responder's keyboard type, and its return key's title. A tap
// on a key types into the first responder as the real keyboard does.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace plat {

class KeyboardView : public View {
public:
    enum class KeyKind { Character, Shift, Delete, Modes, Space, Return };
    struct Keycap {
        KeyKind kind = KeyKind::Character;
        std::string title;  // what the key shows
        std::string text;   // what it types (characters only)
        Rect frame;
    };

    static std::shared_ptr<KeyboardView> create(const Rect& frame = {});
    explicit KeyboardView(Key, const Rect& frame);
    const char* className() const override { return "KeyboardView"; }

    // Back to the first page of keys for this type, unshifted.
    void configure(KeyboardType type, ReturnKeyType returnKey);
    KeyboardType keyboardType() const { return type_; }
    // The return key's title for each return-key type.
    static std::string returnTitle(ReturnKeyType type);

    // The keys in this view's coordinates, laid out for its width.
    std::vector<Keycap> keys() const;
    // The key at a point of the view, if one is there.
    std::optional<Keycap> keyAt(Point p) const;
    // Does what the key does to the first responder (or to the keys: shift, pages).
    void press(const Keycap& key);

    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void addToFingerprint(Fingerprint& f) const override;

private:
    bool isPad() const;
    void setPressed(std::optional<Point> p);

    KeyboardType type_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    bool shifted_ = false, symbols_ = false;
    std::optional<Rect> pressed_;
};

}  // namespace plat

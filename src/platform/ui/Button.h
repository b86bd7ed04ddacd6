/*
 * Declares the button. Its per-state maps of titles, colours and images sit behind setters that
 * take a state bitmask (defaulting to Normal), getters that resolve through a fallback lookup, and
 * current accessors that resolve for state(). The title label and image view are owned children
 * whose frames the button sets. Callers may style them, but updateContent overwrites the label's
 * text, colours and hidden flag, and the image view's image and hidden flag.
 */
#pragma once
// A control with a title, an image and a background image per state (normal, highlighted,
// selected, disabled). A state without its own value shows the normal one.
#include <map>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace plat {

enum class ButtonType { Custom, System };

class Button : public Control {
public:
    // Returns a button with its label and image view already added; one built with the constructor
    // alone gets them at its first layout.
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, const Rect& frame = {});
    explicit Button(Key, const Rect& frame = {}, ButtonType type = ButtonType::Custom);
    const char* className() const override { return "Button"; }
    void addToFingerprint(Fingerprint& f) const override;
    ButtonType buttonType() const { return type_; }

    // A value stored under a combined mask is used only for that exact combination; single-flag
    // and Normal entries serve as fallbacks.
    void setTitle(std::optional<std::string> title, unsigned state = control::Normal);
    std::optional<std::string> title(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state = control::Normal);
    std::optional<Color> titleColor(unsigned state) const;
    void setTitleShadowColor(std::optional<Color> color, unsigned state = control::Normal);
    std::optional<Color> titleShadowColor(unsigned state) const;
    void setImage(ImagePtr image, unsigned state = control::Normal);
    ImagePtr image(unsigned state) const;
    void setBackgroundImage(ImagePtr image, unsigned state = control::Normal);
    ImagePtr backgroundImage(unsigned state) const;

    std::optional<std::string> currentTitle() const { return title(state()); }
    Color currentTitleColor() const;
    ImagePtr currentImage() const { return image(state()); }
    ImagePtr currentBackgroundImage() const { return backgroundImage(state()); }

    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets e);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets e);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets e);
    bool adjustsImageWhenHighlighted() const { return adjustsImage_; }
    void setAdjustsImageWhenHighlighted(bool a) { adjustsImage_ = a; }
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool s) { showsTouch_ = s; }

    // Where the title and the image go for the current state, in bounds coordinates.
    Rect titleRect() const;
    Rect imageRect() const;

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    // An unset title reads as an empty string.
    std::string displayedText() const override { return currentTitle().value_or(""); }
    void draw(GraphicsContext& context, const Rect& rect) override;

protected:
    void stateDidChange() override;

private:
    template <typename V>
    static std::optional<V> lookup(const std::map<unsigned, V>& m, unsigned state);
    void updateContent(bool relayout = true);
    void place(Rect& imageRect, Rect& titleRect) const;

    // Fixed at construction; it decides the fallback title colour.
    ButtonType type_;
    // Keyed by the state mask given to the setter. Clearing a value erases its entry, so lookup
    // falls back to another state.
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_, shadowColors_;
    // Null is never stored: setting a null image erases the entry instead.
    std::map<unsigned, ImagePtr> images_, backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    // Stored for callers; Button's own layout and drawing don't read them.
    bool adjustsImage_ = true, showsTouch_ = false;
};

}  // namespace plat

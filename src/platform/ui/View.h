#pragma once
// A rectangle of the screen: geometry, appearance, subviews in order, hit testing, touches and
// gesture recognisers. Headless: nothing is drawn until the renderer walks the tree.
// Views are made with std::make_shared (View::create or a subclass's own factory); the
// superview and the owning view controller are weak references.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Touch.h"

namespace plat {

class Fingerprint;
class GestureRecognizer;
class GraphicsContext;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

namespace autoresizing {
enum : unsigned {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};
}

class View : public std::enable_shared_from_this<View> {
protected:
    // Only View and its subclasses can make one, so everything else goes through create.
    struct Key {
        explicit Key() = default;
    };

public:
    static std::shared_ptr<View> create(const Rect& frame = {});
    explicit View(Key, const Rect& frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The class name the UI driver matches ("View", "Label", "Button"...).
    virtual const char* className() const { return "View"; }

    // Geometry. The frame is derived from centre, bounds and transform.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& t);

    // Appearance.
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool clipsToBounds() const { return layer_.masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_.setMasksToBounds(clips); }
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
    std::optional<Color> backgroundColor() const { return background_; }  // none: transparent
    void setBackgroundColor(std::optional<Color> color);
    bool isOpaque() const { return layer_.isOpaque(); }
    void setOpaque(bool opaque) { layer_.setOpaque(opaque); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }

    // Hierarchy. Adding a view that has another superview moves it.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t index1, std::size_t index2);
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;  // true for the view itself
    // This view or the first descendant (depth first, in subview order) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    std::shared_ptr<Window> window() const;
    // The controller whose view this is, if any.
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }

    // Hooks for subclasses.
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* /*subview*/) {}
    virtual void willRemoveSubview(View* /*subview*/) {}

    // Layout: setNeedsLayout marks the view and runs a layout pass of its window on the run
    // loop; layoutIfNeeded runs it now for this view and its subviews.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Drawing: the renderer draws background, border and corners, then calls draw in the
    // view's own coordinates, then the subviews.
    virtual void draw(GraphicsContext& context, const Rect& rect);
    void setNeedsDisplay() {
        ++displayRequests_;
        noteScreenChange();
    }
    int displayRequests() const { return displayRequests_; }

    // Coordinates. A null view means the window this view is in.
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;
    Rect convertRectFrom(const Rect& rect, const View* view) const;

    // Hit testing: hidden views, views with alpha below 0.01, views without user interaction
    // and views in an animation that does not allow interaction take no touches; the
    // front-most subview that takes the point wins.
    virtual std::shared_ptr<View> hitTest(Point point, const Event* event);
    virtual bool pointInside(Point point, const Event* event) const;
    bool takesTouches() const;

    // Touches; the defaults pass them on to the superview.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Gesture recognisers see the touches of this view and its subviews first.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Asked before a recogniser of this view or an ancestor starts on a touch of this view.
    virtual bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer);

    // First responder (the keyboard owner); plain views do not take it.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool endEditing(bool force);

    // Text the view shows itself (a label's text, a button's title); used by the UI driver.
    virtual std::string displayedText() const { return {}; }

    // Adds what this view draws from (not its subviews) to the window's change check: each
    // class adds the values its drawing reads, after its base class's.
    virtual void addToFingerprint(Fingerprint& f) const;

    // What the view looked like in the frame last drawn, kept by the window's change check:
    // its own fingerprint and the screen area (points) it drew in.
    struct DrawnLook {
        std::uint64_t print = 0;
        Rect area;
        bool known = false;
    };
    DrawnLook& drawnLook() const { return drawnLook_; }

protected:
    // Called after alpha/hidden/frame changes, for subclasses that track them.
    virtual void hiddenDidChange() {}
    virtual void boundsSizeDidChange(Size /*oldSize*/) {}

private:
    friend class ViewController;
    void attach(const std::shared_ptr<View>& view, std::size_t index);
    void detachFromSuperview(bool notifyWindow);
    void resizeSubviews(Size oldSize);
    void applyAutoresizing(Size oldSuperSize, Size newSuperSize);
    void notifyWillMoveToWindow(Window* newWindow);
    void notifyDidMoveToWindow(bool entering);
    View* root() const;
    Point toRoot(Point p) const;    // into the root view's superview space (screen for windows)
    Point fromRoot(Point p) const;
    Point toSuper(Point p) const;
    Point fromSuper(Point p) const;
    std::size_t indexOf(const View* view) const;

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    float alpha_ = 1;
    bool hidden_ = false, userInteraction_ = true, exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true, needsLayout_ = true, layoutPosted_ = false, inLayout_ = false;
    bool subtreeNeedsLayout_ = true;  // some view below needs layout (a fresh view: assume so)
    int tag_ = 0, displayRequests_ = 0;
    mutable DrawnLook drawnLook_;
    std::optional<Color> background_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    unsigned autoresizingMask_ = autoresizing::None;
    Layer layer_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::weak_ptr<ViewController> controller_;
};

using ViewPtr = std::shared_ptr<View>;

// The first ancestor (or the view itself) of type T.
template <typename T>
std::shared_ptr<T> ancestorOfType(const std::shared_ptr<View>& view) {
    for (auto v = view; v; v = v->superview())
        if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
    return nullptr;
}

}  // namespace plat

/*
 * Implements the view tree. Geometry is kept as centre, bounds and transform, and the frame is
 * derived from them. Subview edits go through attach and detachFromSuperview, so superview and
 * window hooks fire in a fixed order. Layout marks post one task per view to the main run loop,
 * and each task runs the pass from the root. Point conversion goes through the root's superview
 * space, hit testing walks subviews from front to back, and touches bubble to the superview by
 * default. Most setters record a screen change and a ViewAnimation change and check that they run
 * on the main thread.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Fingerprint.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plat {

// Key is protected, so only View and its subclasses can reach the public constructor that
// make_shared needs.
std::shared_ptr<View> View::create(const Rect& frame) { return std::make_shared<View>(Key{}, frame); }

View::View(Key, const Rect& frame) {
    // Bounds start at origin zero with the frame's size; the frame's position lives only in the
    // centre.
    bounds_ = {0, 0, frame.width(), frame.height()};
    center_ = {frame.x() + frame.width() / 2, frame.y() + frame.height() / 2};
}

View::~View() {
    // Subviews still held elsewhere are left with no superview.
    for (auto& s : subviews_) s->superview_.reset();
}

// ---- geometry ----

Rect View::frame() const {
    Size s = bounds_.size;
    // Example: centre (50,40) with bounds size 100x80 gives frame (0,0,100,80).
    if (transform_.isIdentity()) return {center_.x - s.width / 2, center_.y - s.height / 2, s.width, s.height};
    // The transform acts about the centre: the bounds rect centred on zero is transformed, then
    // moved to the centre.
    return transform_.applyToRect({-s.width / 2, -s.height / 2, s.width, s.height}).offset(center_.x, center_.y);
}

void View::setFrame(const Rect& f) {
    noteScreenChange();
    assertMainThread();
    Rect old = frame();
    Size oldSize = bounds_.size;
    Size size = f.size;
    // With a pure scale, the bounds size is the frame size with the scale undone: a = d = 2 and a
    // 200x100 frame give 100x50 bounds.
    if (!transform_.isIdentity() && transform_.b == 0 && transform_.c == 0 && transform_.a != 0 && transform_.d != 0)
        size = {f.width() / std::fabs(transform_.a), f.height() / std::fabs(transform_.d)};
    if (transform_.isIdentity() || (transform_.b == 0 && transform_.c == 0)) {
        center_ = {f.x() + f.width() / 2, f.y() + f.height() / 2};
        bounds_.size = size;
    } else {
        // Under rotation or shear only the centre follows the frame, and the bounds size stays as
        // it was.
        center_ = f.center();
    }
    if (frame() != old) ViewAnimation::noteChange(*this, "frame");
    if (bounds_.size != oldSize) resizeSubviews(oldSize);
}

void View::setBounds(const Rect& b) {
    noteScreenChange();
    assertMainThread();
    // Equal bounds still record the screen change, but they note no animation and resize nothing.
    if (b == bounds_) return;
    Size oldSize = bounds_.size;
    bounds_ = b;
    ViewAnimation::noteChange(*this, "bounds");
    if (b.size != oldSize) resizeSubviews(oldSize);
}

void View::setCenter(Point c) {
    noteScreenChange();
    assertMainThread();
    if (c == center_) return;
    center_ = c;
    ViewAnimation::noteChange(*this, "center");
}

void View::setTransform(const AffineTransform& t) {
    noteScreenChange();
    assertMainThread();
    if (t == transform_) return;
    transform_ = t;
    ViewAnimation::noteChange(*this, "transform");
}

void View::setAlpha(float a) {
    noteScreenChange();
    assertMainThread();
    if (a == alpha_) return;
    alpha_ = a;
    ViewAnimation::noteChange(*this, "alpha");
}

void View::setHidden(bool h) {
    noteScreenChange();
    assertMainThread();
    if (h == hidden_) return;
    hidden_ = h;
    hiddenDidChange();
}

void View::setBackgroundColor(std::optional<Color> c) {
    noteScreenChange();
    assertMainThread();
    if (c == background_) return;
    background_ = c;
    ViewAnimation::noteChange(*this, "backgroundColor");
}

void View::setContentMode(ContentMode mode) {
    assertMainThread();
    // There is no equality check, so every call asks for a redraw.
    contentMode_ = mode;
    setNeedsDisplay();
}

void View::resizeSubviews(Size oldSize) {
    if (autoresizesSubviews_) {
        // Iterates a copy so that hooks run by a subview's setFrame can edit the list.
        auto subs = subviews_;
        for (auto& s : subs) s->applyAutoresizing(oldSize, bounds_.size);
    }
    boundsSizeDidChange(oldSize);
    setNeedsLayout();
}

void View::applyAutoresizing(Size oldSuper, Size newSuper) {
    unsigned m = autoresizingMask_;
    if (m == autoresizing::None) return;
    // Shares the change in one superview length among the flexible parts in proportion to their
    // current lengths, or equally when those add up to zero; the right or bottom margin takes its
    // share as what is left. Example: super width 300 to 400, x 50, width 100, left margin and
    // width flexible: total 150, x grows by 33.3 and width by 66.7, so the right margin stays 150.
    auto axis = [](float pos, float len, float oldLen, float newLen, bool fl, bool fw, bool fr) {
        float delta = newLen - oldLen;
        if (delta == 0) return std::pair{pos, len};
        float right = oldLen - pos - len;
        int n = int(fl) + int(fw) + int(fr);
        if (n == 0) return std::pair{pos, len};
        float total = (fl ? pos : 0) + (fw ? len : 0) + (fr ? right : 0);
        float gl, gw;
        if (total <= 0) {
            gl = fl ? delta / n : 0;
            gw = fw ? delta / n : 0;
        } else {
            gl = fl ? delta * pos / total : 0;
            gw = fw ? delta * len / total : 0;
        }
        return std::pair{pos + gl, len + gw};
    };
    Rect f = frame();
    auto [x, w] = axis(f.x(), f.width(), oldSuper.width, newSuper.width, m & autoresizing::FlexibleLeftMargin,
                       m & autoresizing::FlexibleWidth, m & autoresizing::FlexibleRightMargin);
    auto [y, h] = axis(f.y(), f.height(), oldSuper.height, newSuper.height, m & autoresizing::FlexibleTopMargin,
                       m & autoresizing::FlexibleHeight, m & autoresizing::FlexibleBottomMargin);
    setFrame({x, y, w, h});
}

// ---- hierarchy ----

std::size_t View::indexOf(const View* view) const {
    for (std::size_t i = 0; i < subviews_.size(); ++i)
        if (subviews_[i].get() == view) return i;
    // When the view is not found, the size is returned, and callers test for it.
    return subviews_.size();
}

void View::addSubview(const std::shared_ptr<View>& view) {
    assertMainThread();
    if (!view) return;
    std::size_t end = subviews_.size();
    // attach erases a view that is already here before inserting it, so one less puts it at the
    // end: with three subviews, index 2 after the erase is last.
    if (view->superview_.lock().get() == this) --end;  // moving to the front
    attach(view, end);
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    assertMainThread();
    if (!view) return;
    attach(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    assertMainThread();
    if (!view) return;
    if (view.get() == sibling) return;
    std::size_t i = indexOf(sibling);
    // An unknown sibling puts the view at the front, like addSubview.
    if (i == subviews_.size()) return addSubview(view);
    std::size_t own = indexOf(view.get());
    // When own < i, erasing the view first moves the sibling down one, so i is just above it: in
    // [A,B,C], putting A above C gives index 2 and [B,C,A]. A view not in the list has own equal
    // to the size, so it goes at i + 1.
    attach(view, own < i ? i : i + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    assertMainThread();
    if (!view) return;
    if (view.get() == sibling) return;
    std::size_t i = indexOf(sibling);
    if (i == subviews_.size()) return addSubview(view);
    std::size_t own = indexOf(view.get());
    // Example: in [A,B,C], putting A below C gives own 0 and i 2, so index 1 after erasing A
    // yields [B,A,C].
    attach(view, own < i ? i - 1 : i);
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
    noteScreenChange();
    // isDescendantOf(view) is true when view is this view or one of its ancestors.
    if (view.get() == this || isDescendantOf(view.get())) return;  // would make a cycle
    // keep holds the view while hooks run, in case the old superview held the last strong
    // reference.
    auto keep = view;
    auto oldSuper = view->superview_.lock();
    auto oldWindow = view->window();
    auto newWindow = window();
    // Worked out before any move; the window notices go out only when the window differs, so
    // moving between two views of one window sends none.
    bool windowChanges = oldWindow != newWindow;
    // Reordering within the same superview fires no hooks, only a layout mark, and the index is
    // clamped to the list.
    if (oldSuper.get() == this) {
        std::size_t at = indexOf(view.get());
        subviews_.erase(subviews_.begin() + static_cast<long>(at));
        subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
        setNeedsLayout();
        return;
    }
    // The view is detached with window notices off, since the notices below cover the change once.
    if (oldSuper) view->detachFromSuperview(false);
    // Order: will-hooks, then the insert and the superview link, then did-hooks, then
    // didAddSubview on this view.
    view->willMoveToSuperview(this);
    if (windowChanges) view->notifyWillMoveToWindow(newWindow.get());
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), view);
    view->superview_ = weak_from_this();
    view->didMoveToSuperview();
    if (windowChanges) view->notifyDidMoveToWindow(newWindow != nullptr);
    didAddSubview(view.get());
    setNeedsLayout();
}

void View::detachFromSuperview(bool notifyWindow) {
    noteScreenChange();
    assertMainThread();
    auto parent = superview_.lock();
    if (!parent) return;
    // Erasing this view from the parent's list may drop its last strong reference.
    auto keep = shared_from_this();
    // Computed before removal, while window() still reaches the old window.
    bool inWindow = notifyWindow && window() != nullptr;
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (inWindow) notifyWillMoveToWindow(nullptr);
    auto& subs = parent->subviews_;
    auto it = std::find_if(subs.begin(), subs.end(), [&](auto& s) { return s.get() == this; });
    if (it != subs.end()) subs.erase(it);
    superview_.reset();
    didMoveToSuperview();
    if (inWindow) notifyDidMoveToWindow(false);
    parent->setNeedsLayout();
}

void View::removeFromSuperview() { detachFromSuperview(true); }

void View::bringSubviewToFront(const View* view) {
    noteScreenChange();
    assertMainThread();
    // Reorders only: no hooks and no layout mark, as in sendSubviewToBack and exchangeSubviews.
    std::size_t i = indexOf(view);
    if (i == subviews_.size()) return;
    auto v = subviews_[i];
    subviews_.erase(subviews_.begin() + static_cast<long>(i));
    subviews_.push_back(v);
}

void View::sendSubviewToBack(const View* view) {
    noteScreenChange();
    assertMainThread();
    std::size_t i = indexOf(view);
    if (i == subviews_.size()) return;
    auto v = subviews_[i];
    subviews_.erase(subviews_.begin() + static_cast<long>(i));
    subviews_.insert(subviews_.begin(), v);
}

void View::exchangeSubviews(std::size_t a, std::size_t b) {
    noteScreenChange();
    assertMainThread();
    if (a >= subviews_.size() || b >= subviews_.size()) return;
    std::swap(subviews_[a], subviews_[b]);
}

bool View::isDescendantOf(const View* view) const {
    if (!view) return false;
    // The walk starts at this view, so it counts itself.
    for (const View* v = this; v; v = v->superview_.lock().get())
        if (v == view) return true;
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Searches depth first, this view before its subviews. tag_ starts at 0, so an untagged view
    // answers a search for 0 itself.
    if (tag_ == tag) return weak_from_this().lock();
    for (auto& s : subviews_)
        if (auto found = s->viewWithTag(tag)) return found;
    return nullptr;
}

View* View::root() const {
    const View* v = this;
    while (auto s = v->superview_.lock()) v = s.get();
    return const_cast<View*>(v);
}

std::shared_ptr<Window> View::window() const {
    View* r = root();
    // Only a tree whose root is a Window is in a window; a detached tree gives null.
    if (auto* w = dynamic_cast<Window*>(r)) return std::static_pointer_cast<Window>(w->weak_from_this().lock());
    return nullptr;
}

void View::notifyWillMoveToWindow(Window* newWindow) {
    // keep holds this view while the hooks and the controller call run.
    auto keep = weak_from_this().lock();
    willMoveToWindow(newWindow);
    if (auto vc = controller_.lock()) vc->windowWillChange(newWindow != nullptr);
    // Goes parent before children, over a copy in case a hook edits the list.
    auto subs = subviews_;
    for (auto& s : subs) s->notifyWillMoveToWindow(newWindow);
}

void View::notifyDidMoveToWindow(bool entering) {
    auto keep = weak_from_this().lock();
    didMoveToWindow();
    if (auto vc = controller_.lock()) vc->windowDidChange(entering);
    auto subs = subviews_;
    for (auto& s : subs) s->notifyDidMoveToWindow(entering);
    // Each view that enters a window marks itself for layout.
    if (entering) setNeedsLayout();
}

// ---- layout ----

void View::setNeedsLayout() {
    assertMainThread();
    if (inLayout_) return;  // changes made by its own layout pass need no second pass
    needsLayout_ = true;
    // Ancestors learn that a pass must come down to this view; clean branches are skipped.
    for (auto p = superview_.lock(); p && !p->subtreeNeedsLayout_; p = p->superview_.lock()) p->subtreeNeedsLayout_ = true;
    // One posted task per view at a time; layoutPosted_ is cleared when the task runs.
    if (layoutPosted_) return;
    std::weak_ptr<View> weak = weak_from_this();
    // A view not yet owned by a shared_ptr is marked but posts nothing.
    if (weak.expired()) return;
    layoutPosted_ = true;
    RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->layoutPosted_ = false;
        // The pass runs from the root, so one task serves every mark in the tree; tasks posted by
        // other views then find clean flags and return at once.
        auto top = self->root()->weak_from_this().lock();
        if (top) top->layoutIfNeeded();
    });
}

void View::layoutIfNeeded() {
    if (!needsLayout_ && !subtreeNeedsLayout_) return;
    subtreeNeedsLayout_ = false;  // cleared first: a mark made during this pass sets it again
    if (needsLayout_) {
        needsLayout_ = false;
        // inLayout_ turns setNeedsLayout on this view into a no-op while its own layoutSubviews
        // runs.
        inLayout_ = true;
        layoutSubviews();
        inLayout_ = false;
    }
    // Each subview checks its own flags, so clean branches return at once.
    auto subs = subviews_;
    for (auto& s : subs) s->layoutIfNeeded();
}

void View::addToFingerprint(Fingerprint& f) const {
    f.add(bounds_);
    f.add2(center_.x, center_.y);
    f.add4(transform_.a, transform_.b, transform_.c, transform_.d);
    // The display request counter is part of the print, so setNeedsDisplay changes the print even
    // when no property did.
    f.add4(transform_.tx, transform_.ty, alpha_, static_cast<float>(displayRequests_));
    // A missing background is hashed as Color{}.
    f.add(background_.value_or(Color{}));
    f.add4(layer_.cornerRadius(), layer_.borderWidth(), layer_.shadowOpacity(), layer_.masksToBounds() ? 1.f : 0.f);
    f.add(layer_.borderColor());
    f.add(displayedText());
}

Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
    Rect f = frame();
    // The default sizeThatFits returns the current size, so a plain view keeps its size; the frame
    // origin is always kept.
    Size s = sizeThatFits(bounds_.size);
    setFrame({f.x(), f.y(), s.width, s.height});
}

void View::draw(GraphicsContext&, const Rect&) {}

// ---- coordinates ----

Point View::toSuper(Point p) const {
    // Example: bounds (0,0,100,80) with centre (200,150) and no transform maps (0,0) to (0-50,
    // 0-40) + (200,150) = (150,110); a non-zero bounds origin shifts the content.
    Point c{bounds_.x() + bounds_.width() / 2, bounds_.y() + bounds_.height() / 2};
    Point q = transform_.apply(p - c);
    return q + center_;
}

Point View::fromSuper(Point p) const {
    Point c{bounds_.x() + bounds_.width() / 2, bounds_.y() + bounds_.height() / 2};
    return transform_.inverted().apply(p - center_) + c;
}

Point View::toRoot(Point p) const {
    const View* v = this;
    // The walk includes the root's own step, so the result is in the space the root sits in.
    while (v) {
        p = v->toSuper(p);
        v = v->superview_.lock().get();
    }
    return p;
}

Point View::fromRoot(Point p) const {
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->superview_.lock().get()) chain.push_back(v);
    // Applied from the root down, undoing toRoot's steps in reverse order.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuper(p);
    return p;
}

Point View::convertPointTo(Point p, const View* view) const {
    // A null view means the root, which is the window when this view is in one.
    const View* target = view ? view : root();
    if (target == this) return p;
    return target->fromRoot(toRoot(p));
}

Point View::convertPointFrom(Point p, const View* view) const {
    const View* source = view ? view : root();
    if (source == this) return p;
    return fromRoot(source->toRoot(p));
}

Rect View::convertRectTo(const Rect& r, const View* view) const {
    Rect s = r.standardized();
    // Converts the four corners and takes their bounding box, so under rotation the result is
    // larger than the rect.
    Point pts[4] = {convertPointTo({s.minX(), s.minY()}, view), convertPointTo({s.maxX(), s.minY()}, view),
                    convertPointTo({s.minX(), s.maxY()}, view), convertPointTo({s.maxX(), s.maxY()}, view)};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& q : pts) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect View::convertRectFrom(const Rect& r, const View* view) const {
    const View* source = view ? view : root();
    return source->convertRectTo(r, this);
}

// ---- hit testing and touches ----

bool View::takesTouches() const {
    return !hidden_ && userInteraction_ && alpha_ >= 0.01f && !ViewAnimation::blocksInteraction(*this);
}

std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
    if (!takesTouches()) return nullptr;
    // pointInside is tested before the subviews, so a subview outside its parent's bounds takes no
    // touches there.
    if (!pointInside(p, event)) return nullptr;
    // Goes last subview first, giving each the point in its own bounds space.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& s = *it;
        if (auto hit = s->hitTest(s->fromSuper(p), event)) return hit;
    }
    return shared_from_this();
}

bool View::pointInside(Point p, const Event*) const { return bounds_.contains(p); }

void View::touchesBegan(const TouchSet& t, const Event& e) {
    // Touches that no view handles climb to the root.
    if (auto s = superview()) s->touchesBegan(t, e);
}
void View::touchesMoved(const TouchSet& t, const Event& e) {
    if (auto s = superview()) s->touchesMoved(t, e);
}
void View::touchesEnded(const TouchSet& t, const Event& e) {
    if (auto s = superview()) s->touchesEnded(t, e);
}
void View::touchesCancelled(const TouchSet& t, const Event& e) {
    if (auto s = superview()) s->touchesCancelled(t, e);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& r) {
    assertMainThread();
    if (!r) return;
    // A recogniser belongs to one view, so it is taken off its old view first; adding it to the
    // same view a second time changes nothing.
    if (auto old = r->view(); old && old.get() != this) old->removeGestureRecognizer(r.get());
    if (std::find(recognizers_.begin(), recognizers_.end(), r) != recognizers_.end()) return;
    recognizers_.push_back(r);
    r->attachTo(weak_from_this());
}

void View::removeGestureRecognizer(const GestureRecognizer* r) {
    assertMainThread();
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& x) { return x.get() == r; });
    if (it == recognizers_.end()) return;
    // keep holds the recogniser while it is detached.
    auto keep = *it;
    recognizers_.erase(it);
    keep->attachTo({});
}

bool View::gestureRecognizerShouldBegin(const GestureRecognizer&) { return true; }

bool View::endEditing(bool force) {
    bool any = false;
    // The call comes before ||, so every subview is asked even after one returns true.
    for (auto& s : subviews_) any = s->endEditing(force) || any;
    return any;
}


}  // namespace plat

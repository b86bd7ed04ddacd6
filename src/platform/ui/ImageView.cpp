/*
 * Shows one image, chosen by displayedImage(): the current animation frame while animating, else
 * the highlighted image when highlighted and set, else image(). imageRect() places that image by
 * the content mode, and draw(), sizeThatFits() and the fingerprint all go through the same choice.
 * Every setter notes a screen change and asks for a redraw. startAnimating() schedules a repeating
 * main run-loop timer that calls step() through a weak pointer, and step() advances the frame and
 * counts cycles up to the repeat count. stopAnimating() and the destructor invalidate that timer.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

std::shared_ptr<ImageView> ImageView::create(const Rect& frame) { return std::make_shared<ImageView>(Key{}, frame); }

// A null image gives a zero-sized frame.
std::shared_ptr<ImageView> ImageView::withImage(ImagePtr image) {
    Size s = image ? image->size() : Size{};
    auto v = std::make_shared<ImageView>(Key{}, Rect{0, 0, s.width, s.height});
    v->setImage(std::move(image));
    return v;
}

ImageView::ImageView(Key, const Rect& frame) : View(Key{}, frame) { setUserInteractionEnabled(false); }

// Stops the repeating timer; its callback would find the view gone anyway.
ImageView::~ImageView() {
    if (timer_) timer_->invalidate();
}

void ImageView::setImage(ImagePtr image) {
    noteScreenChange();
    // The same pointer again causes no contents change and no redraw.
    if (image == image_) return;
    image_ = std::move(image);
    ViewAnimation::noteChange(*this, "contents");
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image) {
    noteScreenChange();
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool h) {
    noteScreenChange();
    highlighted_ = h;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
    noteScreenChange();
    animationImages_.clear();
    // Null frames are dropped, so an animating view never picks a null frame.
    for (auto& i : images)
        if (i) animationImages_.push_back(std::move(i));
    // Emptying the list while animating stops the animation.
    if (animating_ && animationImages_.empty()) stopAnimating();
}

void ImageView::startAnimating() {
    noteScreenChange();
    if (animationImages_.empty()) return;
    // Starting again restarts from frame 0, with the old timer invalidated.
    stopAnimating();
    animating_ = true;
    frame_ = 0;
    cycles_ = 0;
    // With duration 0 and 12 images, total is 0.4 s and each frame lasts 1/30 s; with duration 2
    // and 4 images, each lasts 0.5 s.
    double total = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
    double interval = total / static_cast<double>(animationImages_.size());
    // Weak, so the timer does not keep the view alive; after the view is gone the callback does
    // nothing.
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = RunLoop::main().schedule(interval, true, [weak] {
        if (auto self = std::static_pointer_cast<ImageView>(weak.lock())) self->step();
    });
}

void ImageView::step() {
    if (!animating_) return;
    ++frame_;
    noteScreenChange();
    // With 3 frames, steps show 1, then 2, then wrap to 0 and count a cycle. With repeat count 2,
    // the second wrap stops the animation, and image() is shown again.
    if (frame_ >= static_cast<int>(animationImages_.size())) {
        frame_ = 0;
        ++cycles_;
        // A repeat count of 0 or less never stops here.
        if (repeatCount_ > 0 && cycles_ >= repeatCount_) {
            stopAnimating();
            return;
        }
    }
    setNeedsDisplay();
}

void ImageView::stopAnimating() {
    noteScreenChange();
    if (timer_) timer_->invalidate();
    timer_.reset();
    animating_ = false;
    frame_ = 0;
    setNeedsDisplay();
}

ImagePtr ImageView::displayedImage() const {
    if (animating_ && !animationImages_.empty())
        return animationImages_[static_cast<size_t>(frame_) % animationImages_.size()];
    // When highlighted but no highlighted image is set, the plain image is shown.
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

Rect ImageView::imageRect() const {
    Rect b = bounds();
    auto img = displayedImage();
    if (!img) return {};
    Size s = img->size();
    if (s.isEmpty()) return {};
    switch (contentMode()) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // Bounds 100×50 and an image 20×20 give sx 5 and sy 2.5. Fit uses k = 2.5, giving
            // 50×50 at x 25. Fill uses k = 5, giving 100×100 at y −25.
            float sx = b.width() / s.width, sy = b.height() / s.height;
            float k = contentMode() == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            float w = s.width * k, h = s.height * k;
            return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
        }
        default:
            break;
    }
    // The remaining modes start centred at the natural size, then pin one or two edges; Center and
    // unlisted modes stay centred.
    float x = b.x() + (b.width() - s.width) / 2, y = b.y() + (b.height() - s.height) / 2;
    switch (contentMode()) {
        case ContentMode::Top: y = b.y(); break;
        case ContentMode::Bottom: y = b.maxY() - s.height; break;
        case ContentMode::Left: x = b.x(); break;
        case ContentMode::Right: x = b.maxX() - s.width; break;
        case ContentMode::TopLeft: x = b.x(), y = b.y(); break;
        case ContentMode::TopRight: x = b.maxX() - s.width, y = b.y(); break;
        case ContentMode::BottomLeft: x = b.x(), y = b.maxY() - s.height; break;
        case ContentMode::BottomRight: x = b.maxX() - s.width, y = b.maxY() - s.height; break;
        default: break;
    }
    return {x, y, s.width, s.height};
}

Size ImageView::sizeThatFits(Size) const {
    auto img = displayedImage();
    return img ? img->size() : Size{};
}

void ImageView::draw(GraphicsContext& ctx, const Rect&) {
    auto img = displayedImage();
    if (!img) return;
    ctx.drawImage(*img, imageRect());
}

void ImageView::addToFingerprint(Fingerprint& f) const {
    View::addToFingerprint(f);
    // The image's identity, not its pixels, enters the fingerprint, so swapping the image or
    // changing the frame changes it.
    f.add(static_cast<const void*>(displayedImage().get()));
}

}  // namespace plat

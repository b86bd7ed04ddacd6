#pragma once
// Shows an image (or its highlighted image), placed by the content mode, and can play a list
// of images as a frame animation on the run loop.
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace plat {

class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(const Rect& frame = {});
    // Sized to the image, at the origin.
    static std::shared_ptr<ImageView> withImage(ImagePtr image);
    explicit ImageView(Key, const Rect& frame = {});
    ~ImageView() override;
    const char* className() const override { return "ImageView"; }
    void addToFingerprint(Fingerprint& f) const override;

    ImagePtr image() const { return image_; }
    void setImage(ImagePtr image);
    ImagePtr highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);

    // Frame animation: the images in turn, each for duration / count; repeatCount 0 repeats
    // without end. When it ends the view shows image() again.
    const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<ImagePtr> images);
    double animationDuration() const { return animationDuration_; }  // 0: count / 30 s
    void setAnimationDuration(double d) { animationDuration_ = d; }
    int animationRepeatCount() const { return repeatCount_; }
    void setAnimationRepeatCount(int n) { repeatCount_ = n; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    int animationFrameIndex() const { return frame_; }

    // What the view shows now.
    ImagePtr displayedImage() const;
    // Where the displayed image is drawn, in bounds coordinates, by the content mode.
    Rect imageRect() const;

    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override { return {}; }
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    void step();

    ImagePtr image_, highlightedImage_;
    bool highlighted_ = false, animating_ = false;
    std::vector<ImagePtr> animationImages_;
    double animationDuration_ = 0;
    int repeatCount_ = 0, frame_ = 0, cycles_ = 0;
    TimerPtr timer_;
};

}  // namespace plat

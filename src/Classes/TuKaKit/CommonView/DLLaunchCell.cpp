/*
 * Builds and animates one row of the first-launch guide. loadCellDataAt sets the background
 * picture and the frame that sprite containers take; startAnimation then dispatches to the row's
 * routine. Each routine takes the row's container from DLAnimElemMgr, or builds and stores a new
 * one, and attaches it to the cell. It runs the animation only while the container's animated flag
 * is false, and sets the flag right after starting. Pop-in rows chain four scale/alpha steps per
 * sprite through an AnimationSequencer; frame rows also start each sprite's frame animation.
 */
#include "Classes/TuKaKit/CommonView/DLLaunchCell.h"

#include <cstdio>

#include "Classes/TuKaKit/CommonView/DLAnimElemMgr.h"
#include "Classes/TuKaKit/CommonView/DLImageCacheMgr.h"
#include "Classes/TuKaKit/CommonView/DLTextImageView.h"
#include "platform/ui/Color.h"

namespace {

// Shared by the cell, its background view and its content view.
const plat::Color kOrange = plat::Color::rgb(255, 127, 1);

plat::ImagePtr picture(const std::string& name) { return DLImageCacheMgr::sharedInst()->imageNamed(name); }

// The pattern must hold one int conversion: ("s_%d.png", 3) gives "s_3.png"; results past 95
// characters are cut off.
std::string numbered(const std::string& pattern, int n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern.c_str(), n);
    return buf;
}

plat::AffineTransform scale(float s) { return plat::AffineTransform::scale(s, s); }

// Four steps of one sprite: (duration, curve, scale, alpha or below 0 to keep it).
struct Beat {
    double duration;
    plat::AnimationCurve curve;
    float scale, alpha;
};

// Each beat becomes one step whose block holds the view and a copy of the beat, so the steps can
// run after this call returns.
void appendBeats(std::vector<plat::AnimationStep>& steps, const plat::ViewPtr& view, const Beat (&beats)[4]) {
    for (const Beat& b : beats) {
        plat::AnimationStep step;
        step.duration = b.duration;
        step.curve = b.curve;
        step.animations = [view, b] {
            view->setTransform(scale(b.scale));
            // A negative alpha leaves the view's alpha as the previous step set it.
            if (b.alpha >= 0) view->setAlpha(b.alpha);
        };
        steps.push_back(std::move(step));
    }
}

}  // namespace

std::shared_ptr<DLLaunchCell> DLLaunchCell::create(plat::TableViewCellStyle style, const std::string& reuseIdentifier) {
    auto cell = std::make_shared<DLLaunchCell>(Passkey{}, style, reuseIdentifier);
    auto background = plat::View::create(cell->bounds());
    background->setBackgroundColor(kOrange);
    cell->setBackgroundView(background);  // also puts the content view in place
    cell->contentView()->setBackgroundColor(kOrange);
    // The background picture goes over the content view, and the sprite containers are later added
    // over it.
    cell->addSubview(cell->backImageView_);
    return cell;
}

DLLaunchCell::DLLaunchCell(Passkey, plat::TableViewCellStyle style, const std::string& reuseIdentifier)
    : plat::TableViewCell(Key{}, style, reuseIdentifier), backImageView_(plat::ImageView::create({0, 0, 320, 25})) {
    setBackgroundColor(kOrange);
}

void DLLaunchCell::loadCellDataAt(int row, float height) {
    // Row 0 shows "s_1.png".
    backImageView_->setImage(picture(numbered("s_%d.png", row + 1)));
    backImageView_->setFrame({0, 0, 320, height});
    // New containers take this frame, so loadCellDataAt has to run before a row's container is
    // first made.
    containerFrame_ = backImageView_->bounds();
}

void DLLaunchCell::adopt(const std::shared_ptr<DLAnimContainerView>& container) {
    // Only a container with no superview is added; the cell records it as current either way.
    if (!container->superview()) addSubview(container);
    animContainerView_ = container;
}

std::shared_ptr<DLAnimContainerView> DLLaunchCell::createAnimationTextSpriteElem(
    int row, const std::vector<std::string>& imageSprites, const std::vector<plat::Point>& imagePos) {
    auto store = DLAnimElemMgr::sharedInst();
    std::shared_ptr<DLAnimContainerView> container;
    // A stored container is reused as it is, so the names and points are read only when the row's
    // container is first made.
    if (auto entry = store->animationContainerIn(row)) container = (*entry)["container"];
    if (!container) {
        container = DLAnimContainerView::create(containerFrame_);
        container->setBackgroundColor(std::nullopt);
        // Names and points pair by index; the longer list's extras are ignored, and each sprite's
        // tag is its index.
        for (std::size_t i = 0; i < imageSprites.size() && i < imagePos.size(); ++i) {
            auto sprite = DLTextImageView::create(picture(imageSprites[i]));
            sprite->setCenter(imagePos[i]);
            sprite->setTag(static_cast<int>(i));
            container->addSubview(sprite);
        }
        // Stored under the row's decimal key, replacing any earlier entry.
        store->animationElems()[std::to_string(row)] = {{"container", container}};
    }
    adopt(container);
    return container;
}

std::shared_ptr<DLAnimContainerView> DLLaunchCell::createAnimationFrameSpriteElem(
    int row, const std::string& imageSpriteFirst, const std::vector<std::string>& andImageFrame,
    plat::Point andFirsPostion, double firstDuration, const std::string& imageSpriteSecond,
    const std::vector<std::string>& andImageFrameSeciond, plat::Point andSecondPostion, double secondDuration,
    int repeat) {
    auto store = DLAnimElemMgr::sharedInst();
    std::shared_ptr<DLAnimContainerView> container;
    if (auto entry = store->animationContainerIn(row)) container = (*entry)["container"];
    if (!container) {
        container = DLAnimContainerView::create(containerFrame_);
        container->setBackgroundColor(std::nullopt);
        auto sprite = [&](const std::string& name, const std::vector<std::string>& frameNames, plat::Point pos,
                          double duration, int tag) {
            auto view = DLTextImageView::create(picture(name));
            view->setCenter(pos);
            view->setTag(tag);
            std::vector<plat::ImagePtr> frames;
            for (auto& f : frameNames)
                if (auto image = picture(f)) frames.push_back(image);  // a missing frame is left out
            view->setAnimationImages(std::move(frames));
            view->setAnimationDuration(duration);
            view->setAnimationRepeatCount(repeat);
            container->addSubview(view);
        };
        // Both sprites share the repeat count; the first is tagged 1 and the second 2.
        sprite(imageSpriteFirst, andImageFrame, andFirsPostion, firstDuration, 1);
        sprite(imageSpriteSecond, andImageFrameSeciond, andSecondPostion, secondDuration, 2);
        store->animationElems()[std::to_string(row)] = {{"container", container}};
    }
    adopt(container);
    return container;
}

std::vector<plat::AnimationStep> DLLaunchCell::madeAnimationFortext(
    const std::shared_ptr<DLAnimContainerView>& container) {
    using C = plat::AnimationCurve;
    // Per sprite: overshoot to 1.5 at alpha 0.8, dip to 0.7, rise to 1.1 at full alpha, settle at
    // 1.0; 0.3 s in all, so three sprites take 0.9 s.
    static const Beat beats[4] = {{0.05, C::EaseOut, 1.5f, 0.8f},
                                  {0.1, C::EaseInOut, 0.7f, -1},
                                  {0.1, C::EaseOut, 1.1f, 1.0f},
                                  {0.05, C::EaseInOut, 1.0f, -1}};
    std::vector<plat::AnimationStep> steps;
    for (auto& view : container->subviews()) {
        // Every sprite is set to scale 0 and alpha 0 at once, before any step runs, so later
        // sprites stay unseen until their turn.
        view->setTransform(scale(0));
        view->setAlpha(0);
        appendBeats(steps, view, beats);
    }
    return steps;
}

std::vector<plat::AnimationStep> DLLaunchCell::madeAnimationForImageSprite(
    const std::shared_ptr<DLAnimContainerView>& container) {
    using C = plat::AnimationCurve;
    // Per sprite: 0.95 at alpha 0.8, then 0.85, then 0.93 at full alpha, ending at 0.9 rather than
    // 1; 0.6 s in all.
    static const Beat beats[4] = {{0.2, C::EaseOut, 0.95f, 0.8f},
                                  {0.1, C::EaseInOut, 0.85f, -1},
                                  {0.1, C::EaseOut, 0.93f, 1.0f},
                                  {0.2, C::EaseInOut, 0.9f, -1}};
    std::vector<plat::AnimationStep> steps;
    for (auto& view : container->subviews()) {
        // Image views start their frame animation at once, while still invisible at scale 0.
        if (auto image = std::dynamic_pointer_cast<plat::ImageView>(view)) image->startAnimating();
        view->setTransform(scale(0));
        view->setAlpha(0);
        appendBeats(steps, view, beats);
    }
    return steps;
}

void DLLaunchCell::popInRow(int row, const std::vector<std::string>& names, const std::vector<plat::Point>& points) {
    auto container = createAnimationTextSpriteElem(row, names, points);
    // A row already animated is only reattached, so a rebuilt cell shows its sprites in their
    // final state.
    if (container->animated()) return;
    container->setHidden(false);
    plat::AnimationSequencer::create(madeAnimationFortext(container))->run();
    // Set right after the sequence starts, not when it ends, so a second call during the animation
    // does not start it again.
    container->setAnimated(true);
}

void DLLaunchCell::frameRow(int row, const std::string& first, const std::string& framePattern, int frames,
                            plat::Point firstPos, const std::string& second, plat::Point secondPos, int repeat) {
    std::vector<std::string> frameNames;
    // Frame names run from 1 to frames: ("Section_1_0_%d.png", 7) gives Section_1_0_1.png through
    // Section_1_0_7.png.
    for (int i = 1; i <= frames; ++i) frameNames.push_back(numbered(framePattern, i));
    // The second sprite gets no frames; both durations are 1.0 s.
    auto container =
        createAnimationFrameSpriteElem(row, first, frameNames, firstPos, 1.0, second, {}, secondPos, 1.0, repeat);
    if (container->animated()) return;
    animContainerView_ = container;
    plat::AnimationSequencer::create(madeAnimationForImageSprite(container))->run();
    container->setAnimated(true);
}

void DLLaunchCell::animationInSection_0() {
    popInRow(0, {"Section_0_0.png", "Section_0_2.png", "Section_0_1.png"}, {{117, 384}, {153, 449}, {241, 434}});
}
void DLLaunchCell::animationInSection_1() {
    frameRow(1, "Section_1_0_1.png", "Section_1_0_%d.png", 7, {156, 86}, "Section_1_1_0.png", {212, 160}, 0);
}
void DLLaunchCell::animationInSection_2() {
    popInRow(2, {"Section_2_0.png", "Section_2_1.png", "Section_2_2.png"}, {{250, 39}, {303, 75}, {243, 118}});
}
void DLLaunchCell::animationInSection_3() {
    frameRow(3, "Section_3_0_1.png", "Section_3_0_%d.png", 14, {80, 70}, "Section_3_1_1.png", {210, 43}, 0);
}
void DLLaunchCell::animationInSection_4() { popInRow(4, {"Section_4_0.png"}, {{270, 35}}); }
void DLLaunchCell::animationInSection_5() {
    popInRow(5, {"Section_5_0.png", "Section_5_1.png", "Section_5_2.png"}, {{228, 28}, {150, 14}, {128, 75}});
}
void DLLaunchCell::animationInSection_6() {
    frameRow(6, "Section_5_0_1.png", "Section_5_0_%d.png", 7, {225, 55.5f}, "Section_5_1_1.png", {100, 63}, 0);
}
void DLLaunchCell::animationInSection_7() { popInRow(7, {"Section_7_0.png"}, {{240, 43}}); }
void DLLaunchCell::animationInSection_8() {
    popInRow(8, {"Section_8_0.png", "Section_8_1.png"}, {{153, 14}, {75, 40}});
}
void DLLaunchCell::animationInSection_9() {
    frameRow(9, "Section_9_0_5.png", "Section_9_0_%d.png", 5, {108, 60}, "Section_9_1_1.png", {230, 63}, 1);
}

void DLLaunchCell::animationInSection_10() {
    auto store = DLAnimElemMgr::sharedInst();
    std::shared_ptr<DLAnimContainerView> container;
    if (auto entry = store->animationContainerIn(10)) container = (*entry)["container"];
    // The picture is made only along with a new container and is added to the cell itself, not to
    // the container; for a stored container it stays null and the fade's block does nothing.
    std::shared_ptr<plat::ImageView> picture10;
    if (!container) {
        container = DLAnimContainerView::create(containerFrame_);
        // Stored before anything else is done; the container itself stays empty.
        store->animationElems()["10"] = {{"container", container}};
        picture10 = plat::ImageView::create();
        picture10->setImage(picture("Section_10_1.png"));
        // Sized to its image; with no image the frame is empty.
        plat::Size size = picture10->image() ? picture10->image()->size() : plat::Size{};
        picture10->setFrame({97, 257, size.width, size.height});
        picture10->setAlpha(0);
        addSubview(picture10);
    }
    if (!container->superview()) addSubview(container);
    if (!container->animated()) {
        plat::ViewAnimation::animate(1.0, 1.0, plat::animation::CurveEaseOut, [picture10] {
            if (picture10) picture10->setAlpha(1);
        });
        container->setAnimated(true);
    }
    animContainerView_ = container;
}

void DLLaunchCell::animationInSection_11() {
    auto store = DLAnimElemMgr::sharedInst();
    std::shared_ptr<DLAnimContainerView> container;
    if (auto entry = store->animationContainerIn(11)) container = (*entry)["container"];
    if (!container) {
        container = DLAnimContainerView::create(containerFrame_);
        store->animationElems()["11"] = {{"container", container}};
    }
    if (!container->superview()) addSubview(container);
    // Row 11 has no animation: its empty container is only attached and marked animated.
    container->setAnimated(true);
    animContainerView_ = container;
}

void DLLaunchCell::startAnimation(int row) {
    // Rows 12 to 17 have no animation, and any other row does nothing.
    switch (row) {
        case 0: animationInSection_0(); break;
        case 1: animationInSection_1(); break;
        case 2: animationInSection_2(); break;
        case 3: animationInSection_3(); break;
        case 4: animationInSection_4(); break;
        case 5: animationInSection_5(); break;
        case 6: animationInSection_6(); break;
        case 7: animationInSection_7(); break;
        case 8: animationInSection_8(); break;
        case 9: animationInSection_9(); break;
        case 10: animationInSection_10(); break;
        case 11: animationInSection_11(); break;
        case 12: animationInSection_12(); break;
        case 13: animationInSection_13(); break;
        case 14: animationInSection_14(); break;
        case 15: animationInSection_15(); break;
        case 16: animationInSection_16(); break;
        case 17: animationInSection_17(); break;
        default: break;
    }
}

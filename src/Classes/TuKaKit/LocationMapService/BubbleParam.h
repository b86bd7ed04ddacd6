#pragma once
// What the map facade's showBubbleWith takes: the annotation view to pop a bubble on (none:
// hide the bubbles) and whether the pop may sound, which it never does.
#include <memory>

#include "platform/map/AnnotationView.h"

class BubbleParam {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<BubbleParam> bubbleWithView(plat::AnnotationViewPtr view, bool isPlayAudio);
    BubbleParam(Passkey, plat::AnnotationViewPtr view, bool isPlayAudio)
        : bubbleView_(std::move(view)), isPlayAudio_(isPlayAudio) {}

    const plat::AnnotationViewPtr& bubbleView() const { return bubbleView_; }
    void setBubbleView(plat::AnnotationViewPtr v) { bubbleView_ = std::move(v); }
    bool isPlayAudio() const { return isPlayAudio_; }
    void setIsPlayAudio(bool v) { isPlayAudio_ = v; }

private:
    plat::AnnotationViewPtr bubbleView_;
    bool isPlayAudio_ = false;
};

/*
 * Builds the parameter through the private passkey, so only bubbleWithView can make one.
 */
#include "Classes/TuKaKit/LocationMapService/BubbleParam.h"

std::shared_ptr<BubbleParam> BubbleParam::bubbleWithView(plat::AnnotationViewPtr view, bool isPlayAudio) {
    return std::make_shared<BubbleParam>(Passkey{}, std::move(view), isPlayAudio);
}

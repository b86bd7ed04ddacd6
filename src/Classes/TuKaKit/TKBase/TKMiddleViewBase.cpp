/*
 * Gives the order-flow middle view a shared-ownership factory.
 */
#include "Classes/TuKaKit/TKBase/TKMiddleViewBase.h"

std::shared_ptr<TKMiddleViewBase> TKMiddleViewBase::create(const plat::Rect& frame) {
    return std::make_shared<TKMiddleViewBase>(Passkey{}, frame);
}

/*
 * Builds the base view through a factory, so only passkey holders construct it.
 */
#include "Classes/TuKaKit/TKBase/TKViewBase.h"

std::shared_ptr<TKViewBase> TKViewBase::create(const plat::Rect& frame) {
    return std::make_shared<TKViewBase>(Passkey{}, frame);
}

TKViewBase::TKViewBase(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

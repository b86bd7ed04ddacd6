/*
 * Makes a sprite container; only this class can supply the private passkey.
 */
#include "Classes/TuKaKit/CommonView/DLAnimContainerView.h"

std::shared_ptr<DLAnimContainerView> DLAnimContainerView::create(const plat::Rect& frame) {
    return std::make_shared<DLAnimContainerView>(Passkey{}, frame);
}

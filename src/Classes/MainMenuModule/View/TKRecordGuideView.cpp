#include "Classes/MainMenuModule/View/TKRecordGuideView.h"

std::shared_ptr<TKRecordGuideView> TKRecordGuideView::create(const plat::Rect& frame) {
    return std::make_shared<TKRecordGuideView>(Passkey{}, frame);
}

// The pay button: a small stand-in until payment is built. In the paid state the button is the
// share button; otherwise nothing is sent yet.
#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"

void TKEvaluateDriverViewController::payClicked() {
    TKSoundHook::play("sfx_click");
    if (payView_ && payView_->payStatus() == TKPayView::kPaid) popShare();
}

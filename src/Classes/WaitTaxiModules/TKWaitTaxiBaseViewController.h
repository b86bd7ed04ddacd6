#pragma once
// Base of the two wait-for-the-taxi pages (real-time and reservation).
#include <memory>
#include <string>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"

class TKDriverModel;

class TKWaitTaxiBaseViewController : public TKOrderViewController {
public:
    // The body of the background arrival notification: the driver's company, plate and name.
    static std::string getNotifyText(const std::shared_ptr<TKDriverModel>& driver);

protected:
    TKWaitTaxiBaseViewController(Passkey key, plat::ViewPtr superView,
                                 std::weak_ptr<plat::NavigationController> navigationController);
};

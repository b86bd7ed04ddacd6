#pragma once
// Every navigation controller of the application: its bar shows "mainmenu_navbar_bg".
#include "Classes/TuKaKit/CommonView/SimCustomeNavCtrl.h"

class TKNavViewController : public SimCustomeNavCtrl {
public:
    explicit TKNavViewController(Passkey p) : SimCustomeNavCtrl(p) {}
    static std::shared_ptr<TKNavViewController> create(const std::shared_ptr<plat::ViewController>& root = nullptr);
    const char* className() const override { return "TKNavViewController"; }
    void viewDidLoad() override;
};

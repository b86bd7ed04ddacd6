#pragma once
// A navigation controller that keeps a default bar image in place: before each screen shows,
// a bar without a background image gets the default one.
#include <memory>

#include "platform/ui/NavigationController.h"

class SimCustomeNavCtrl : public plat::NavigationController {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit SimCustomeNavCtrl(Passkey) {}
    static std::shared_ptr<SimCustomeNavCtrl> create(const std::shared_ptr<plat::ViewController>& root = nullptr);
    const char* className() const override { return "SimCustomeNavCtrl"; }

    void navigationControllerWillShow(plat::ViewController& controller, bool animated);
    plat::ImagePtr navBarImage();
    void setNavBarImage(plat::ImagePtr image);
    plat::ImagePtr defaultNavBarImage() const { return defaultNavBarImage_; }
    void setDefaultNavBarImage(plat::ImagePtr image) { defaultNavBarImage_ = std::move(image); }

protected:
    // Makes the controller its own delegate and installs the root screen.
    static void setUp(const std::shared_ptr<SimCustomeNavCtrl>& nav, const std::shared_ptr<plat::ViewController>& root);

private:
    plat::ImagePtr defaultNavBarImage_;
};

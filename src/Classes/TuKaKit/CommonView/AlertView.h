#pragma once
// The toast box: a 140 x 140 translucent black square with an optional 58 x 58 icon and up to
// three lines of white text. Its position follows the keyboard, or centres it on a host view.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class AlertView : public plat::ImageView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<AlertView> create();
    explicit AlertView(Passkey);
    const char* className() const override { return "AlertView"; }

    // Frame (host view's centre, else by the keyboard), icon by type (0 and 3 a tick, 1 and 4
    // an exclamation mark, any other none) and text.
    void setType(int type, const std::optional<std::string>& title, const std::shared_ptr<plat::View>& inView,
                 plat::Rect keyFrame);
    // Higher up while a keyboard shows (a keyboard frame of some height).
    static plat::Rect alertViewFrame(plat::Rect keyFrame);
    // The icon's image name for a type; empty for text only.
    static std::string iconNameForType(int type);

    std::shared_ptr<plat::ImageView> imageViewTip() const { return imageViewTip_; }
    std::shared_ptr<plat::Label> labelTip() const { return labelTip_; }

private:
    void build();

    std::shared_ptr<plat::ImageView> imageViewTip_;
    std::shared_ptr<plat::Label> labelTip_;
};

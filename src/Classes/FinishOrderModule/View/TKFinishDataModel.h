#pragma once
// What one reason row of the finish page shows: the icons of the closed and the open row, the
// reason's title and the colour of the open row's title bar.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"

class TKFinishDataModel {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKFinishDataModel> modelWithIcon(std::string icon, std::string highlightIcon,
                                                            std::optional<std::string> title, plat::Color color);
    TKFinishDataModel(Passkey, std::string icon, std::string highlightIcon, std::optional<std::string> title,
                      plat::Color color)
        : icon_(std::move(icon)),
          highlightIcon_(std::move(highlightIcon)),
          title_(std::move(title)),
          color_(color) {}

    const std::string& icon() const { return icon_; }
    const std::string& highlightIcon() const { return highlightIcon_; }
    const std::optional<std::string>& title() const { return title_; }
    plat::Color color() const { return color_; }

private:
    std::string icon_;
    std::string highlightIcon_;
    std::optional<std::string> title_;
    plat::Color color_;
};

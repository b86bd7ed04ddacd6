/*
 * Makes the reason model through the passkey constructor; only members can name Passkey, so models
 * are made only here, as shared pointers.
 */
#include "Classes/FinishOrderModule/View/TKFinishDataModel.h"

std::shared_ptr<TKFinishDataModel> TKFinishDataModel::modelWithIcon(std::string icon, std::string highlightIcon,
                                                                    std::optional<std::string> title,
                                                                    plat::Color color) {
    return std::make_shared<TKFinishDataModel>(Passkey{}, std::move(icon), std::move(highlightIcon),
                                               std::move(title), color);
}

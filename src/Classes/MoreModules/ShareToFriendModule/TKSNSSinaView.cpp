/*
 * Builds the Sina Weibo tab through its passkey constructor.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSNSSinaView.h"

std::shared_ptr<TKSNSSinaView> TKSNSSinaView::create(const plat::Rect& frame) { return std::make_shared<TKSNSSinaView>(Passkey{}, frame); }

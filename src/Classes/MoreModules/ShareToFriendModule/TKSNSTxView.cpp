/*
 * Builds the Tencent Weibo tab through its passkey constructor.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSNSTxView.h"

std::shared_ptr<TKSNSTxView> TKSNSTxView::create(const plat::Rect& frame) { return std::make_shared<TKSNSTxView>(Passkey{}, frame); }

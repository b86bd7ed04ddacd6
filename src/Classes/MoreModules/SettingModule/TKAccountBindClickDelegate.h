#pragma once
// What a binding row's button tells the screen that owns it.
#include "platform/ui/TableView.h"

class TKAccountBindClickDelegate {
public:
    virtual ~TKAccountBindClickDelegate() = default;
    virtual void bindClickWithIndexPath(const plat::IndexPath& indexPath) = 0;
};

#pragma once
// Looking up a direct subview by its tag.
#include <memory>

#include "platform/ui/View.h"

// The first direct subview whose tag equals the tag, or null.
std::shared_ptr<plat::View> subViewWithTag(const plat::View& view, int tag);

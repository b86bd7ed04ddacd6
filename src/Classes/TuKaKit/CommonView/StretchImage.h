#pragma once
// Stretchable backgrounds that look the same on old and new system versions.
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

// Only a 2 x 2 centre stretches.
plat::ImagePtr stretchableImageWithCenter(const plat::ImagePtr& image);
// Cap insets (top, left, bottom, right) in points; the middle stretches. Null for no image.
plat::ImagePtr stretchableImageWithEdgeInsets(const plat::ImagePtr& image, plat::EdgeInsets insets);
// From 5.0: insets (top, left, top, left); before: the older left-cap and top-cap stretching.
plat::ImagePtr safeStretchableImageWithLeftCapWidth(const plat::ImagePtr& image, int leftCapWidth,
                                                    int topCapHeight);

#pragma once
// Drawing operations that make new images (one pixel per point, transparent where nothing is
// drawn); the image given is never changed. A null image or an empty canvas gives null.
#include "platform/ui/Image.h"

// The image turned by the angle (clockwise on screen) on a canvas that holds all of it.
plat::ImagePtr imageRotatedByRadians(const plat::ImagePtr& image, float radians);
// The other image on the left and this one on its right, as high as the other image.
plat::ImagePtr addImage(const plat::ImagePtr& image, const plat::ImagePtr& other);
// This image redrawn to fill the size; the second image is not used.
plat::ImagePtr resizeImage(const plat::ImagePtr& image, const plat::ImagePtr& unused, plat::Size size);

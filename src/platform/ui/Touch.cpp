/*
 * Converts a touch's window-coordinate points into a view's coordinates; a null view gets them
 * unchanged.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace plat {

Point Touch::locationInView(const View* view) const {
    if (!view) return location_;
    return view->convertPointFrom(location_, nullptr);
}

Point Touch::previousLocationInView(const View* view) const {
    if (!view) return previous_;
    return view->convertPointFrom(previous_, nullptr);
}

}  // namespace plat

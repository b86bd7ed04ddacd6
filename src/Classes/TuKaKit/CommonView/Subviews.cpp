/*
 * Searches only direct subviews, in order, and returns the first tag match.
 */
#include "Classes/TuKaKit/CommonView/Subviews.h"

std::shared_ptr<plat::View> subViewWithTag(const plat::View& view, int tag) {
    for (auto& s : view.subviews())
        if (s->tag() == tag) return s;
    return nullptr;
}

/*
 * Builds an annotation through the passkey constructor, then sets its name and type; describe
 * starts unset.
 */
#include "Classes/TuKaKit/LocationMapService/PointAnnotation.h"

std::shared_ptr<PointAnnotation> PointAnnotation::create(std::int32_t type, std::optional<std::string> name) {
    auto a = std::make_shared<PointAnnotation>(Passkey{});
    a->annotationName_ = std::move(name);
    a->annotationType_ = type;
    return a;
}

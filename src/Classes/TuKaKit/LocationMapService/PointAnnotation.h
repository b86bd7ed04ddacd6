#pragma once
// Everything the map facade puts on the map: the passenger (1), a taxi (2), the start (3) and
// the end (4) of a route.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/map/Annotation.h"

class PointAnnotation : public plat::Annotation {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    enum : std::int32_t { kPassenger = 1, kTaxi = 2, kRouteStart = 3, kRouteEnd = 4 };

    // A route point is made without a name and gets its type afterwards.
    static std::shared_ptr<PointAnnotation> create(std::int32_t type = 0,
                                                   std::optional<std::string> name = std::nullopt);
    explicit PointAnnotation(Passkey) : plat::Annotation(Key{}) {}

    const std::optional<std::string>& annotationName() const { return annotationName_; }
    void setAnnotationName(std::optional<std::string> v) { annotationName_ = std::move(v); }
    std::int32_t annotationType() const { return annotationType_; }
    void setAnnotationType(std::int32_t v) { annotationType_ = v; }
    const std::optional<std::string>& describe() const { return describe_; }
    void setDescribe(std::optional<std::string> v) { describe_ = std::move(v); }

private:
    std::optional<std::string> annotationName_;
    std::int32_t annotationType_ = 0;
    std::optional<std::string> describe_;
};

using PointAnnotationPtr = std::shared_ptr<PointAnnotation>;

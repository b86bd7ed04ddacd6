#pragma once
// The view of the passenger and of the taxis. Its hit test reaches the bubbles that stick out
// of its bounds, so a tap on a bubble goes to the bubble.
#include <memory>
#include <string>

#include "platform/map/PinAnnotationView.h"

class TKLocationAnnotation : public plat::PinAnnotationView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKLocationAnnotation> create(plat::AnnotationPtr annotation, std::string reuseIdentifier);
    TKLocationAnnotation(Passkey, plat::AnnotationPtr annotation, std::string reuseIdentifier);
    const char* className() const override { return "TKLocationAnnotation"; }

    std::shared_ptr<plat::View> hitTest(plat::Point point, const plat::Event* event) override;
};

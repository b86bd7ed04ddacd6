#pragma once
// The view of an annotation on the map: placed with its centre (plus centerOffset) on the
// annotation's point, sized to its image, drawn above the overlays in subview order. Touches
// pass on to the map view, which selects the annotation of a tapped view; a subclass may widen
// its hit test so that subviews sticking out of it (bubbles) take taps too.
#include <memory>
#include <string>

#include "platform/map/Annotation.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace plat {

class AnnotationView : public View {
public:
    static std::shared_ptr<AnnotationView> create(AnnotationPtr annotation, std::string reuseIdentifier);
    explicit AnnotationView(Key, AnnotationPtr annotation, std::string reuseIdentifier);  // for subclasses
    const char* className() const override { return "AnnotationView"; }

    AnnotationPtr annotation() const { return annotation_; }
    void setAnnotation(AnnotationPtr annotation);
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    // Setting an image sizes the view to it (the centre stays).
    ImagePtr image() const { return image_; }
    void setImage(ImagePtr image);
    // Points from the annotation's point to the view's centre.
    Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(Point offset);

    // The view's own look of being selected; the map's selection sets it too.
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    // A disabled view cannot be selected: a tap on it counts as a tap on the blank map.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Kept for callers that set them; this kit shows no callout and animates no drop.
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool c) { canShowCallout_ = c; }

    // Called when the map hands the view out again from its reuse queue.
    virtual void prepareForReuse();

    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    friend class MapView;
    AnnotationPtr annotation_;
    std::string reuseIdentifier_;
    ImagePtr image_;
    Point centerOffset_;
    bool selected_ = false, enabled_ = true, canShowCallout_ = false;
};

using AnnotationViewPtr = std::shared_ptr<AnnotationView>;

}  // namespace plat

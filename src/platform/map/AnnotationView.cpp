/*
 * Each AnnotationView setter stores its value, then asks the map to place the view again when the
 * superview is a MapView, or marks the view for redrawing.
 */
#include "platform/map/AnnotationView.h"

#include "platform/map/MapView.h"
#include "platform/ui/GraphicsContext.h"

namespace plat {

std::shared_ptr<AnnotationView> AnnotationView::create(AnnotationPtr annotation, std::string reuseIdentifier) {
    return std::make_shared<AnnotationView>(Key{}, std::move(annotation), std::move(reuseIdentifier));
}

AnnotationView::AnnotationView(Key, AnnotationPtr annotation, std::string reuseIdentifier)
    : View(Key{}), annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

void AnnotationView::setAnnotation(AnnotationPtr annotation) {
    annotation_ = std::move(annotation);
    // A view whose superview is not a MapView only stores the new annotation.
    if (auto map = std::dynamic_pointer_cast<MapView>(superview())) map->placeAnnotationView(*this);
}

void AnnotationView::setImage(ImagePtr image) {
    image_ = std::move(image);
    // A null image keeps the current bounds.
    if (image_) setBounds({0, 0, image_->size().width, image_->size().height});
    setNeedsDisplay();
}

void AnnotationView::setCenterOffset(Point offset) {
    centerOffset_ = offset;
    if (auto map = std::dynamic_pointer_cast<MapView>(superview())) map->placeAnnotationView(*this);
}

void AnnotationView::setSelected(bool selected, bool /*animated*/) {
    // Setting the same state again causes no redraw.
    if (selected_ == selected) return;
    selected_ = selected;
    setNeedsDisplay();
}

// Reuse clears only the selection; the annotation, image and offset are kept.
void AnnotationView::prepareForReuse() { setSelected(false); }

void AnnotationView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    // The image is drawn over the base view's drawing and stretched to fill the bounds.
    if (image_) context.drawImage(*image_, bounds());
}

}  // namespace plat

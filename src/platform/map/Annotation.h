#pragma once
// A point on the map that a view stands for. The system derives its own annotations from it;
// the map knows them by identity. Moving an annotation that is on a map moves its view.
#include <memory>
#include <string>

#include "platform/device/Location.h"

namespace plat {

class MapView;

class Annotation : public std::enable_shared_from_this<Annotation> {
protected:
    // Only Annotation and its subclasses can make one, so everything else goes through create.
    struct Key {
        explicit Key() = default;
    };

public:
    static std::shared_ptr<Annotation> create(Coordinate2D coordinate = {});
    explicit Annotation(Key, Coordinate2D coordinate = {});  // for subclasses; others use create
    virtual ~Annotation() = default;
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

    Coordinate2D coordinate() const { return coordinate_; }
    void setCoordinate(Coordinate2D coordinate);
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    // The map it is on, if any.
    std::shared_ptr<MapView> mapView() const { return map_.lock(); }

private:
    friend class MapView;
    Coordinate2D coordinate_;
    std::string title_;
    std::weak_ptr<MapView> map_;
};

using AnnotationPtr = std::shared_ptr<Annotation>;

}  // namespace plat

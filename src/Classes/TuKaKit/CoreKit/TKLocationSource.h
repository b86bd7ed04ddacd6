#pragma once
// What the code below the location service (the server client, the shared state, the common
// views) reads of the passenger's position. The location service provides itself at start-up;
// current() then answers it, made on first use as before. Until something is provided it
// answers a source without a fix, as a fresh service would. Main thread only.
#include <functional>
#include <memory>

#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"

class TKLocationSource {
public:
    virtual ~TKLocationSource() = default;

    static std::shared_ptr<TKLocationSource> current();
    static void provide(std::function<std::shared_ptr<TKLocationSource>()> source);

    // The last accepted position in the map's coordinate system (0,0 before the first fix).
    virtual TKCoordinate coor() const = 0;
    // Both coordinates of coor above 0.1.
    virtual bool checkValidCoor() const = 0;
    // Location services are on and this application was not refused.
    virtual bool locationServicesEnabled() const = 0;
};

/*
 * Tracks whether the kit runs and, once started, tells the delegate on a later turn of the main
 * run loop. The delegate is held weakly, and the posted task is tagged with this object so stop
 * and the destructor can cancel it.
 */
#include "platform/map/MapManager.h"

#include "platform/foundation/RunLoop.h"

namespace plat {

std::shared_ptr<MapManager> MapManager::create() { return std::make_shared<MapManager>(Passkey{}); }

MapManager::~MapManager() { RunLoop::main().cancelAll(this); }

bool MapManager::start(std::weak_ptr<MapGeneralDelegate> delegate) {
    if (started_) return false;
    started_ = true;
    delegate_ = std::move(delegate);
    std::weak_ptr<MapManager> weak = weak_from_this();
    RunLoop::main().performAfter(
        0,
        [weak] {
            auto self = weak.lock();
            // Drops the call if the manager is gone or has stopped before the task runs.
            if (!self || !self->started_) return;
            if (auto d = self->delegate_.lock()) d->mapManagerDidStart(0);
        },
        this, "start");
    return true;
}

bool MapManager::stop() {
    if (!started_) return false;
    started_ = false;
    RunLoop::main().cancelAll(this);
    delegate_.reset();
    return true;
}

}  // namespace plat

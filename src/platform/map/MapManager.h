#pragma once
// The map kit as a whole: started once at launch with a general delegate, stopped at
// termination. Maps work whether or not it runs; it tells its delegate when it has started.
#include <memory>

namespace plat {

class MapGeneralDelegate {
public:
    virtual ~MapGeneralDelegate() = default;
    // On the turn of the run loop after start: 0 when the kit is ready.
    virtual void mapManagerDidStart(int /*errorCode*/) {}
};

class MapManager : public std::enable_shared_from_this<MapManager> {
    struct Passkey {};

public:
    static std::shared_ptr<MapManager> create();
    explicit MapManager(Passkey) {}
    ~MapManager();

    // False when it already runs.
    bool start(std::weak_ptr<MapGeneralDelegate> delegate);
    // False when it does not run.
    bool stop();
    bool isStarted() const { return started_; }

private:
    bool started_ = false;
    std::weak_ptr<MapGeneralDelegate> delegate_;
};

}  // namespace plat

#pragma once
// Starts the analytics session; the application runs umengStat in the background at launch and
// again when a new server configuration turns analytics on.
#include <memory>

class TKUmentHelper {
public:
    static std::shared_ptr<TKUmentHelper> sharedInstance();
    TKUmentHelper(const TKUmentHelper&) = delete;
    TKUmentHelper& operator=(const TKUmentHelper&) = delete;

    // With analytics switched on by the configuration, the timed page "launch_and_load_drivers"
    // begins; the session starts in any case.
    void umengStat();
    void initApp();

private:
    TKUmentHelper() = default;
};

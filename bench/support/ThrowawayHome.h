#pragma once
// For benchmarks that start the client inside their own process: a sandbox of their own,
// removed at the end, and server addresses where nothing answers (nothing they measure waits
// on the network). Settings already in the environment win.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tuka::bench {

class ThrowawayHome {
public:
    ThrowawayHome()
        : home_(std::filesystem::temp_directory_path() / ("tuka-bench-" + std::to_string(getpid()))) {
        setenv("TUKA_HOME", home_.c_str(), 0);
        setenv("TUKA_API_BASE", "http://127.0.0.1:9/api/v2", 0);
        setenv("TUKA_PAY_BASE", "http://127.0.0.1:9/pay/api/v2", 0);
    }
    ~ThrowawayHome() {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    ThrowawayHome(const ThrowawayHome&) = delete;
    ThrowawayHome& operator=(const ThrowawayHome&) = delete;

private:
    std::filesystem::path home_;
};

}  // namespace tuka::bench

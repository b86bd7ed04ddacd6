#pragma once
// Flags screens and the application leave for each other. A part of the shared state.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace plat {
class Image;
using ImagePtr = std::shared_ptr<const Image>;
}  // namespace plat

struct TKScreenFlags {
    bool backGroundRun = false;  // while set the location service asks for no fixes
    bool isRecord = false;
    std::atomic<bool> recordGranted{true};  // written where the permission answer arrives
    bool isTipAppear = false;
    plat::ImagePtr currentScreenImg;
    bool hasSetUmengAppKey = false;
    bool hasRegisteredChatApp = false;
    std::int32_t shareWechatType = 0;
    std::optional<std::string> activityId;
};

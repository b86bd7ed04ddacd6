#pragma once
// The build's own configuration: the property list "AppConfig.plist" among the bundle's
// resources, read once on the first question and kept for the life of the process. A missing or
// broken file is an empty configuration: texts answer "", dictionaries answer absent.
//
// Keys may be any decoded value: a key that is not a text of length above 0 falls back to the
// default key of the question.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class OVConfigTool {
public:
    static std::shared_ptr<OVConfigTool> sharedInstance();
    OVConfigTool(const OVConfigTool&) = delete;
    OVConfigTool& operator=(const OVConfigTool&) = delete;

    // Another file name; ignored for a key that is not a text, and once the file has been read.
    void setConfigName(const plat::Value& name);

    std::optional<std::string> serverAddress(const plat::Value& key);
    std::string serverAddressType(const plat::Value& key);
    std::optional<std::string> serverAddressByType(const plat::Value& type, const plat::Value& dictionaryKey);
    std::string channelNo(const plat::Value& key);
    std::optional<std::string> channelNameByNo(const plat::Value& channelNo, const plat::Value& dictionaryKey);
    std::optional<plat::Value> objectForKey(const plat::Value& key);
    // The value under `key` used as the key into the dictionary under `dictionaryKey`.
    std::optional<plat::Value> objectForKey(const plat::Value& key, const plat::Value& dictionaryKey);

    // The file's content, read on the first call; an empty dictionary when it is missing.
    plat::Value readData();
    static bool isValidKey(const plat::Value& key);

    std::string innerConfigName() const;
    void setInnerConfigName(const std::string& name);
    std::optional<plat::Value> innerData() const;
    void setInnerData(std::optional<plat::Value> data);

private:
    OVConfigTool();
    std::string textUnder(const plat::Value& key, const std::string& defaultKey);
    std::optional<std::string> entryOf(const plat::Value& entryKey, const plat::Value& dictionaryKey,
                                       const std::string& defaultDictionaryKey);

    mutable std::mutex lock_;
    std::string innerConfigName_ = "AppConfig.plist";
    std::optional<plat::Value> innerData_;
};

/*
 * Answers configuration questions from one property list that is read lazily and shared by the
 * whole process through sharedInstance. readData loads the file named by innerConfigName_ from the
 * bundle's resources on its first call and caches the result in innerData_. Every later question
 * works on a copy of that cached value. lock_ guards both the name and the cache, so the name only
 * matters until the first read.
 */
#include "orvan-framework/Library/OVConfigTool.h"

#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"

std::shared_ptr<OVConfigTool> OVConfigTool::sharedInstance() {
    return plat::Singleton<OVConfigTool>::instance([] { return std::shared_ptr<OVConfigTool>(new OVConfigTool()); });
}

OVConfigTool::OVConfigTool() = default;

bool OVConfigTool::isValidKey(const plat::Value& key) {
    return key.is_string() && !key.get_ref<const std::string&>().empty();
}

void OVConfigTool::setConfigName(const plat::Value& name) {
    if (!name.is_string()) return;
    std::lock_guard<std::mutex> guard(lock_);
    // Once content is cached, the name can no longer change which file is read, so later calls are
    // dropped.
    if (innerData_) return;
    innerConfigName_ = name.get<std::string>();
}

plat::Value OVConfigTool::readData() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!innerData_) {
        const std::string path = plat::Bundle::main().resourcesPath() + "/" + innerConfigName_;
        std::optional<plat::Value> content = plat::plist::readFile(path);
        // An unreadable file, or anything other than a dictionary at the top level, is cached as
        // an empty dictionary, so the file is tried only once.
        innerData_ = content && content->is_object() ? *content : plat::Value::object();
    }
    // Returns a copy, so no caller keeps a reference into the cached value after the lock is
    // released.
    return *innerData_;
}

std::string OVConfigTool::textUnder(const plat::Value& key, const std::string& defaultKey) {
    const std::string name = isValidKey(key) ? key.get<std::string>() : defaultKey;
    // Operation 2 returns a stored text untouched, without trimming. A number gives its printed
    // form, and a missing or null entry gives an empty text.
    return stringValueForKey(readData(), name, std::string(), 2).value_or(std::string());
}

std::optional<std::string> OVConfigTool::entryOf(const plat::Value& entryKey, const plat::Value& dictionaryKey,
                                                 const std::string& defaultDictionaryKey) {
    const std::string dictName = isValidKey(dictionaryKey) ? dictionaryKey.get<std::string>() : defaultDictionaryKey;
    const plat::Value data = readData();
    const plat::Value* dict = dictionaryValueForKey(data, dictName);
    // Only a missing dictionary yields absent. Past this point the answer is a text, empty when
    // the entry is missing or its key is not usable.
    if (!dict) return std::nullopt;
    const std::string entry = isValidKey(entryKey) ? entryKey.get<std::string>() : std::string();
    return stringValueForKey(*dict, entry, std::string(), 2).value_or(std::string());
}

std::string OVConfigTool::serverAddressType(const plat::Value& key) {
    return textUnder(key, "ServerAddressType");
}

std::optional<std::string> OVConfigTool::serverAddress(const plat::Value& key) {
    // Two steps: the type is read from the top level, then looked up in the default dictionary,
    // because the null dictionary key is not a valid key.
    return serverAddressByType(serverAddressType(key), nullptr);
}

std::optional<std::string> OVConfigTool::serverAddressByType(const plat::Value& type, const plat::Value& dictionaryKey) {
    return entryOf(type, dictionaryKey, "ServerAddressData");
}

std::string OVConfigTool::channelNo(const plat::Value& key) {
    return textUnder(key, "ChannelNo");
}

std::optional<std::string> OVConfigTool::channelNameByNo(const plat::Value& channelNo, const plat::Value& dictionaryKey) {
    return entryOf(channelNo, dictionaryKey, "ChannelNameData");
}

std::optional<plat::Value> OVConfigTool::objectForKey(const plat::Value& key) {
    if (!key.is_string()) return std::nullopt;
    const plat::Value data = readData();
    auto it = data.find(key.get<std::string>());
    if (it == data.end()) return std::nullopt;
    return *it;
}

std::optional<plat::Value> OVConfigTool::objectForKey(const plat::Value& key, const plat::Value& dictionaryKey) {
    // Both keys are read at the top level: with {"Env":"Test","Hosts":{"Test":"x"}},
    // objectForKey("Env","Hosts") gives "x".
    std::optional<plat::Value> entryKey = objectForKey(key);
    std::optional<plat::Value> dict = objectForKey(dictionaryKey);
    if (!entryKey || !entryKey->is_string() || !dict || !dict->is_object()) return std::nullopt;
    auto it = dict->find(entryKey->get<std::string>());
    if (it == dict->end()) return std::nullopt;
    return *it;
}

std::string OVConfigTool::innerConfigName() const {
    std::lock_guard<std::mutex> guard(lock_);
    return innerConfigName_;
}

void OVConfigTool::setInnerConfigName(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    innerConfigName_ = name;
}

std::optional<plat::Value> OVConfigTool::innerData() const {
    std::lock_guard<std::mutex> guard(lock_);
    return innerData_;
}

// Putting nullopt here makes the next readData read the file again, under whatever name is set at
// that time.
void OVConfigTool::setInnerData(std::optional<plat::Value> data) {
    std::lock_guard<std::mutex> guard(lock_);
    innerData_ = std::move(data);
}

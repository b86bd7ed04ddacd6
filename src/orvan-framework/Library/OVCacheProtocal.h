#pragma once
// The kit's cache protocol: objects and binary data by key.
#include <any>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class OVCacheProtocal {
public:
    virtual ~OVCacheProtocal() = default;

    virtual bool hasCached(const std::string& key) const = 0;
    // The entry when it holds binary data, else nothing.
    virtual std::optional<plat::Data> dataForKey(const std::string& key) const = 0;
    // The entry; an empty std::any when there is none.
    virtual std::any objectForKey(const std::string& key) const = 0;
    virtual void saveData(const plat::Data& data, const std::string& key) = 0;
    // An empty object is not saved.
    virtual void saveObject(const std::any& object, const std::string& key) = 0;
    virtual void deleteKey(const std::string& key) = 0;
    virtual void deleteAll() = 0;
};

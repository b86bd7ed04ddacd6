#pragma once
// The address history of that many places of Beijing (about 460 bytes each in the stored file),
// the same for every bench that opens the picker.
#include <string>

#include "platform/foundation/Value.h"

namespace tuka::bench {

inline plat::Value historyOf(int places) {
    plat::Value entries = plat::Value::array();
    for (int i = 0; i < places; ++i)
        entries.push_back(plat::Value{{"name", "朝阳区地点" + std::to_string(i)},
                                      {"address", "北京市朝阳区建国门外大街" + std::to_string(i) + "号" + std::string(20, 'a')},
                                      {"cityID", "1"}, {"lat", "39.908"}, {"lng", "116.459"},
                                      {"addrRecommendSource", "1"}, {"uid", "u" + std::to_string(i)},
                                      {"cotype", "3"}});
    return entries;
}

}  // namespace tuka::bench

// Arbitrary bytes as the address history ("history_addr.dat"), read as the address page reads
// it: the saved list, then its entries as address models; what does not read is set aside
// (removed here again, so the runs do not pile them up).
// Reaches: src/Classes/TuKaKit/CoreKit/TKFileUtil.cpp
#include <cstddef>
#include <cstdint>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "fuzz/Setup.h"
#include "platform/foundation/File.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = plat::file::join(TKFileUtil::cachePath(), "history_addr.dat");
    if (!plat::file::writeAtomic(path, plat::Data(data, data + size))) return 0;
    if (const auto saved = TKFileUtil::loadHistoryAddr()) {
        if (const auto parsed = TKAddrRecommendListModel::parseDataFromSavedArray(*saved)) {
            for (const auto& entry : parsed->list())
                if (entry) (void)entry->toDict();
            // Written back as the page does when one is added.
            TKFileUtil::writeHistoryAddr(parsed);
        }
    }
    plat::file::remove(path + ".damaged");
    return 0;
}

// Arbitrary bytes as the archived unfinished orders ("wait_order.dat"), read as the client
// reads them at launch and before it adds one: the list never grows past its bound, and what
// does not read is set aside (removed here again, so the runs do not pile them up).
// Reaches: src/Classes/TuKaKit/DataCenter/TKOrderHelper.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "fuzz/Setup.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/File.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = TKFileUtil::waitOrderPath();
    if (!plat::file::writeAtomic(path, plat::Data(data, data + size))) return 0;
    if (const auto orders = TKOrderHelper::loadWaitOrder())
        for (const auto& model : *orders) (void)model->description();
    // The write reads the list again first, and keeps what read.
    TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
    const auto coder = plat::archive::readFile(path, "TKWaitOrderList");
    const auto list = coder ? coder->decodeValue("orders") : std::nullopt;
    if (!list || !list->is_array()) std::abort();
    plat::file::remove(path + ".damaged");
    return 0;
}

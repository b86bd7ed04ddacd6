// Arbitrary bytes as the crash record ("wait_real_order.dat") a killed order left, read at
// launch as the client reads it: a record that reads is an order model; one that does not is
// set aside (removed here again, so the runs do not pile them up).
// Reaches: src/Classes/TuKaKit/DataCenter/TKOrderHelper.cpp
#include <cstddef>
#include <cstdint>

#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "fuzz/Setup.h"
#include "platform/foundation/File.h"
#include "platform/foundation/UserDefaults.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = TKFileUtil::waitRealOrderPath();
    if (!plat::file::writeAtomic(path, plat::Data(data, data + size))) return 0;
    plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
    if (const auto model = TKOrderHelper::loadCrashOrder()) (void)model->description();
    plat::file::remove(path + ".damaged");
    return 0;
}

// Arbitrary bytes as the exception log ("exp_log"): read as the upload reads it, and started
// over as the writer does when it is full, keeping only the crash records (never more than
// half its limit); the log never grows past its limit.
// Reaches: src/Classes/TuKaKit/CoreKit/TKFileUtil.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "fuzz/Setup.h"
#include "platform/foundation/File.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (TKFileUtil::crashRecordsOf(text).size() > TKFileUtil::kExceptionLogLimit / 2) std::abort();
    const std::string path = plat::file::join(TKFileUtil::cachePath(), "exp_log");
    if (!plat::file::writeAtomic(path, text)) return 0;
    (void)TKFileUtil::readCrashLog();
    TKFileUtil::writeException("reason::::" + text.substr(0, 64));
    if (plat::file::size(path).value_or(0) > TKFileUtil::kExceptionLogLimit) std::abort();
    plat::file::remove(path + ".damaged");
    return 0;
}

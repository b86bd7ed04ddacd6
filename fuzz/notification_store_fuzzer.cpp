// Arbitrary bytes as the stored local notifications, read at launch as the application reads
// them: what reads is armed again or counted as fired, within the store's bounds; what does
// not read is set aside (removed here again, so the runs do not pile them up).
// Reaches: src/platform/ui/Application.cpp
// Links: plat_ui
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/Setup.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Application.h"

namespace {

std::string storePath() {
    return plat::file::join(plat::Sandbox::root(), "Library/Platform/local-notifications.json");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = plat::Application::shared();
    app.reset();
    if (!plat::file::writeAtomic(storePath(), plat::Data(data, data + size))) return 0;
    const auto scheduled = app.scheduledLocalNotifications();
    if (scheduled.size() > plat::Application::kMaxScheduled) std::abort();
    app.reset();
    for (const char* leftover : {"", ".damaged"}) plat::file::remove(storePath() + leftover);
    return 0;
}

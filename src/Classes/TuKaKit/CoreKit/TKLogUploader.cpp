#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"

#include <mutex>

namespace {

std::mutex& factoryLock() {
    static std::mutex lock;
    return lock;
}

TKLogUploader::Factory& factory() {
    static TKLogUploader::Factory fn;
    return fn;
}

}  // namespace

std::shared_ptr<TKLogUploader> TKLogUploader::make(Finished finished) {
    Factory fn;
    {
        std::lock_guard guard(factoryLock());
        fn = factory();
    }
    return fn ? fn(std::move(finished)) : nullptr;
}

void TKLogUploader::provide(Factory fn) {
    std::lock_guard guard(factoryLock());
    factory() = std::move(fn);
}

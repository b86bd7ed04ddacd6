/*
 * Keeps the uploader factory in a process-wide hook; make() forwards the callback to it and
 * answers null until provide() has set one.
 */
#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"

#include <mutex>

#include "platform/foundation/Services.h"

namespace {

plat::Hook<std::shared_ptr<TKLogUploader>(TKLogUploader::Finished)>& factory() {
    static auto& hook = plat::Hook<std::shared_ptr<TKLogUploader>(TKLogUploader::Finished)>::make();
    return hook;
}

}  // namespace

std::shared_ptr<TKLogUploader> TKLogUploader::make(Finished finished) {
    const auto fn = factory().get();
    return fn ? fn(std::move(finished)) : nullptr;
}

void TKLogUploader::provide(Factory fn) {
    factory().set(std::move(fn));
}

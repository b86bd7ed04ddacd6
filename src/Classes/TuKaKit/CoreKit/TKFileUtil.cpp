#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"

#include <mutex>

#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"

namespace {

// Writers of the exception log run on the network threads and during crash capture.
std::mutex& exceptionLogLock() {
    static std::mutex lock;
    return lock;
}

bool createIfMissing(const std::string& path) {
    if (plat::file::exists(path)) return true;
    plat::file::makeDirectories(plat::file::parent(path));
    return plat::file::append(path, "");
}

}  // namespace

std::string TKFileUtil::cachePath() {
    return plat::Sandbox::caches();
}

std::string TKFileUtil::pathOf(const char* name) {
    return plat::file::join(cachePath(), name);
}

std::string TKFileUtil::existingPathOf(const char* name) {
    const std::string path = pathOf(name);
    createIfMissing(path);
    return path;
}

void TKFileUtil::writeLog(const std::string& text) {
    const std::string path = pathOf("tuka_log.txt");
    if (!createIfMissing(path)) return;
    plat::file::append(path, TKDateUtil::currentDate() + ":\n" + OVLoger::maskSecrets(text) + "\n\n");
}

std::string TKFileUtil::cityListPath() {
    return existingPathOf("citylist.dat");
}

void TKFileUtil::writeHistoryEntries(const plat::Value& entries) {
    const std::string path = pathOf("history_addr.dat");
    if (!createIfMissing(path)) return;
    plat::plist::writeFile(path, entries, plat::plist::Format::Xml);
}

std::optional<plat::Value> TKFileUtil::loadHistoryAddr() {
    const std::string path = pathOf("history_addr.dat");
    if (!plat::file::exists(path)) return std::nullopt;
    std::optional<plat::Value> list = plat::plist::readFile(path);
    if (!list || !list->is_array()) return std::nullopt;
    return list;
}

void TKFileUtil::delHistoryAddr() {
    const std::string path = pathOf("history_addr.dat");
    if (plat::file::exists(path)) plat::file::remove(path);
}

void TKFileUtil::writeCityList(const plat::Value& dict) {
    if (!dict.is_object()) return;
    const std::string path = pathOf("city_list.dat");
    if (!createIfMissing(path)) return;
    plat::plist::writeFile(path, dict, plat::plist::Format::Xml);
}

std::optional<plat::Value> TKFileUtil::loadCityList() {
    const std::string path = pathOf("city_list.dat");
    if (!plat::file::exists(path)) return std::nullopt;
    std::optional<plat::Value> dict = plat::plist::readFile(path);
    if (!dict || !dict->is_object()) return std::nullopt;
    return dict;
}

std::string TKFileUtil::waitOrderPath() {
    return existingPathOf("wait_order.dat");
}

std::string TKFileUtil::waitRealOrderPath() {
    return existingPathOf("wait_real_order.dat");
}

void TKFileUtil::writeException(const std::string& text) {
    writeMaskedException(OVLoger::maskSecrets(text));
}

std::string TKFileUtil::cutText(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Back to a lead byte, so no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

void TKFileUtil::writeMaskedException(const std::string& maskedText) {
    const std::optional<std::string> phone = TKSharedState::current()->phoneNumber();
    const std::string path = pathOf("exp_log");
    const std::string entry = "\n【" + phone.value_or("(null)") + "__" + TKDateUtil::currentDate() + "=======" +
                              cutText(maskedText, kExceptionEntryLimit) + "】\n";

    std::lock_guard<std::mutex> guard(exceptionLogLock());
    if (!createIfMissing(path)) return;
    if (plat::file::size(path).value_or(0) + entry.size() > kExceptionLogLimit) {
        plat::file::remove(path);
        if (!createIfMissing(path)) return;
    }
    plat::file::append(path, entry);
}

std::optional<std::string> TKFileUtil::crashLogPath() {
    const std::string path = pathOf("exp_log");
    if (!plat::file::exists(path)) return std::nullopt;
    return path;
}

void TKFileUtil::removeCrashLog() {
    const std::string path = pathOf("exp_log");
    if (plat::file::exists(path)) plat::file::remove(path);
}

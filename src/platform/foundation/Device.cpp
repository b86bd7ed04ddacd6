/*
 * Holds the device description the client reports, behind one mutex, with defaults that tests can
 * overwrite. Most getters just copy a field under the lock. The vendor id is read from a small
 * file in the sandbox's preferences, and a fresh random one is made when that file is missing or
 * set aside. The id is kept in memory when it may not or could not be saved. MAC addresses come
 * from /sys/class/net unless a test has set them.
 */
#include "platform/foundation/Device.h"

#include <sys/random.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/WriteFailures.h"

namespace plat {

namespace {

// Strips spaces, tabs and line ends from both ends; text that is all whitespace gives an empty
// string.
std::string trim(std::string_view s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return "";
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

// Kept out of line: inlined, GCC 12 misreads the length test as a bound on the copy below.
[[gnu::noinline]] bool isUuidText(std::string_view s) {
    // Accepts only the form newUuid writes: uppercase hex digits with dashes at 8, 13, 18 and 23.
    // A lowercase id in the file therefore counts as holding no id.
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = s[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

std::optional<std::string> newUuid() {
    unsigned char b[16];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop keeps reading. An error or a
    // zero return gives no id at all.
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    // For example, 0xA7 becomes 0x47, so the third group begins with 4. For byte 8, 0xFF becomes
    // 0xBF.
    b[6] = (b[6] & 0x0F) | 0x40;  // version 4
    b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
    // 32 hex digits and 4 dashes make 36 characters, plus the terminating NUL.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return std::string(out);
}

}  // namespace

struct Device::Impl {
    mutable std::mutex lock;
    std::string systemVersion;
    std::string model;
    std::string hardwareModel;
    double width = 0, height = 0, scale = 0;
    // The outer optional tells whether an id is held. vendorId() fills it too when a new id is not
    // saved, so later calls in this run return the same id.
    std::optional<std::optional<std::string>> vendorId;  // set by a test
    std::optional<std::string> advertisingId;
    // An entry here overrides sysfs. An entry holding nullopt makes that interface report no
    // address.
    std::map<std::string, std::optional<std::string>> macs;  // set by a test

    Impl() { reset(); }
    void reset() {
        systemVersion = "7.1";
        model = "iPhone";
        hardwareModel = "iPhone6,1";  // the 320x568 default screen's device
        width = 320;
        height = 568;
        scale = 2;
        vendorId.reset();
        advertisingId.reset();
        macs.clear();
    }
};

Device::Device() : impl_(std::make_unique<Impl>()) {}

Device& Device::current() {
    // The factory uses new because the constructor is private, which puts it out of make_shared's
    // reach.
    return *Singleton<Device>::instance([] { return std::shared_ptr<Device>(new Device()); });
}

std::string Device::systemVersion() const {
    std::lock_guard g(impl_->lock);
    return impl_->systemVersion;
}

double Device::systemVersionNumber() const {
    std::string v = systemVersion();
    double d = 0;
    // from_chars parses the longest prefix that is a number and stops at the second dot. Text that
    // does not start with a number leaves 0.
    std::from_chars(v.data(), v.data() + v.size(), d);  // "7.1.2" reads as 7.1
    return d;
}

std::string Device::model() const {
    std::lock_guard g(impl_->lock);
    return impl_->model;
}

double Device::screenWidth() const {
    std::lock_guard g(impl_->lock);
    return impl_->width;
}

double Device::screenHeight() const {
    std::lock_guard g(impl_->lock);
    return impl_->height;
}

double Device::scale() const {
    std::lock_guard g(impl_->lock);
    return impl_->scale;
}

std::optional<std::string> Device::vendorId() const {
    std::lock_guard g(impl_->lock);
    // The lock is held through the file read and write, so concurrent callers in this process
    // cannot each make their own id.
    if (impl_->vendorId) return *impl_->vendorId;
    // Made once per installation and kept in the sandbox, like the platform's vendor id.
    const std::string path = file::join(Sandbox::preferences(), ".vendor-id");
    std::optional<std::string> kept;
    // The callback returns an empty string to accept the bytes. Any other text rejects them, and
    // openStore then tries to set the file aside. The file is read up to 256 bytes.
    const auto state = file::openStore(path, "the vendor id file", 256, [&kept](const Data& bytes) {
        std::string id = trim(std::string(bytes.begin(), bytes.end()));
        if (!isUuidText(id)) return std::string("holds no id");
        kept = std::move(id);
        return std::string();
    });
    if (kept) return kept;
    // A file set aside, or none, makes way for a new id; one that could not be read (or moved)
    // stays, and the new id holds for this run only.
    auto id = newUuid();
    if (id && !file::mayWrite(state)) {
        impl_->vendorId = id;
    } else if (id) {
        const bool saved = file::writeAtomic(path, std::string_view(*id));
        WriteFailures::note("the vendor id", saved);
        // A saved id is not held in memory, so the next call reads it back from the file.
        if (!saved) impl_->vendorId = id;
    }
    // If getrandom failed, nothing is held, and the next call tries again.
    return id;
}

std::optional<std::string> Device::advertisingId() const {
    std::lock_guard g(impl_->lock);
    return impl_->advertisingId;
}

std::optional<std::string> Device::macAddress(const std::string& interface) const {
    {
        std::lock_guard g(impl_->lock);
        if (auto it = impl_->macs.find(interface); it != impl_->macs.end()) return it->second;
    }
    // Rejects empty names, ".", "..", and names with a slash or NUL, so the path stays inside
    // /sys/class/net.
    if (!file::isSafeName(interface)) return std::nullopt;
    auto read = [](const std::string& name) -> std::optional<std::string> {
        auto text = file::readText("/sys/class/net/" + name + "/address");
        if (!text) return std::nullopt;
        std::string mac = trim(*text);
        if (mac.empty() || mac == "00:00:00:00:00:00") return std::nullopt;
        return mac;
    };
    if (auto mac = read(interface)) return mac;
    // The loopback address is all zeros, which read() treats as none, so it is given explicitly
    // when the file exists.
    if (interface == "lo" && file::exists("/sys/class/net/lo/address")) return "00:00:00:00:00:00";
    // The phone's first interface: here the first one with a hardware address.
    if (interface == kPrimaryInterface) {
        // file::list returns names sorted. With eth0 and wlan0 both having addresses, eth0 is the
        // one returned.
        for (const auto& name : file::list("/sys/class/net"))
            if (name != "lo")
                if (auto mac = read(name)) return mac;
    }
    return std::nullopt;
}

void Device::setSystemVersion(const std::string& v) {
    std::lock_guard g(impl_->lock);
    impl_->systemVersion = v;
}

void Device::setModel(const std::string& m) {
    std::lock_guard g(impl_->lock);
    impl_->model = m;
}

std::string Device::hardwareModel() const {
    std::lock_guard g(impl_->lock);
    return impl_->hardwareModel;
}

void Device::setHardwareModel(const std::string& m) {
    std::lock_guard g(impl_->lock);
    impl_->hardwareModel = m;
}

// All three values are set under one lock, so a reader never sees a mix of two screens.
void Device::setScreen(double width, double height, double scale) {
    std::lock_guard g(impl_->lock);
    impl_->width = width;
    impl_->height = height;
    impl_->scale = scale;
}

void Device::setVendorId(std::optional<std::string> id) {
    std::lock_guard g(impl_->lock);
    impl_->vendorId = std::move(id);
}

void Device::setAdvertisingId(std::optional<std::string> id) {
    std::lock_guard g(impl_->lock);
    impl_->advertisingId = std::move(id);
}

void Device::setMacAddress(const std::string& interface, std::optional<std::string> mac) {
    std::lock_guard g(impl_->lock);
    impl_->macs[interface] = std::move(mac);
}

void Device::reset() {
    std::lock_guard g(impl_->lock);
    // A held vendor id is dropped as well, so the next vendorId() reads the file again.
    impl_->reset();
}

}  // namespace plat

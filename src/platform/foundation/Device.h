#pragma once
// The device the client runs on; every value can be set by tests.
#include <memory>
#include <optional>
#include <string>

namespace plat {

class Device {
public:
    static Device& current();

    std::string systemVersion() const;       // "7.1"
    double systemVersionNumber() const;      // 7.1
    std::string model() const;               // "iPhone"
    std::string hardwareModel() const;       // the hardware identifier, "iPhone6,1"
    double screenWidth() const;              // points, 320
    double screenHeight() const;             // points, 568
    double scale() const;                    // 2
    std::optional<std::string> vendorId() const;       // stable per installation
    std::optional<std::string> advertisingId() const;  // absent unless set
    // The phone's first network interface; here it stands for the machine's first interface
    // that has a hardware address.
    static constexpr const char* kPrimaryInterface = "en0";
    // Hardware address of a named interface as the system gives it ("aa:bb:cc:dd:ee:ff");
    // the caller formats it. nullopt when there is no such interface.
    std::optional<std::string> macAddress(const std::string& interface) const;

    void setSystemVersion(const std::string& v);
    void setModel(const std::string& m);
    void setHardwareModel(const std::string& m);
    void setScreen(double width, double height, double scale);
    void setVendorId(std::optional<std::string> id);
    void setAdvertisingId(std::optional<std::string> id);
    void setMacAddress(const std::string& interface, std::optional<std::string> mac);
    void reset();  // back to defaults

private:
    Device();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat

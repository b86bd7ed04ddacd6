#pragma once
// A process-wide counter handed out as decimal texts: "1", "2", ... Safe from any thread.
#include <string>

class SerialNumberGenerator {
public:
    static std::string serialNumber();
};

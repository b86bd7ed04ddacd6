#pragma once
// One record of the persistent log, made and owned by OVLoger.
#include <array>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"

class OVLogInfo {
public:
    // Zero-terminated names: at most 49 and 99 bytes of what is given are kept.
    const char* curSourceFileName() const { return curSourceFileName_.data(); }
    void setCurSourceFileName(const char* name);
    const char* curFuncName() const { return curFuncName_.data(); }
    void setCurFuncName(const char* name);

    const std::optional<std::string>& logTextContent() const { return logTextContent_; }
    void setLogTextContent(std::optional<std::string> text) { logTextContent_ = std::move(text); }

    int curSourceLineNum() const { return curSourceLineNum_; }
    void setCurSourceLineNum(int line) { curSourceLineNum_ = line; }

    // Local time of the call, with its milliseconds.
    const plat::LocalTime& logTime() const { return logTime_; }
    void setLogTime(const plat::LocalTime& time) { logTime_ = time; }

    int logType() const { return logType_; }
    void setLogType(int type) { logType_ = type; }

    bool isNeedSaveFile() const { return isNeedSaveFile_; }
    void setIsNeedSaveFile(bool save) { isNeedSaveFile_ = save; }

private:
    std::array<char, 50> curSourceFileName_{};
    std::array<char, 100> curFuncName_{};
    std::optional<std::string> logTextContent_;
    int curSourceLineNum_ = 0;
    plat::LocalTime logTime_;
    int logType_ = 0;
    bool isNeedSaveFile_ = false;
};

#pragma once
// Store of order files and of the crash-recovery sign.
class TKOrderHelper {
public:
    TKOrderHelper() = delete;

    // No crash record is to be restored any more ("TK_kCrashSign" 0).
    static void removeCrashOrder();
};

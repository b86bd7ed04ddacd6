#pragma once
// The order's local notifications: scheduling, de-duplication and cancelling.
#include <memory>

class TKLocalNotifier {
public:
    static std::shared_ptr<TKLocalNotifier> sharedInstance();

    // Cancels every local notification the application has scheduled.
    void cancelAllLocalNotification();

private:
    TKLocalNotifier() = default;
};

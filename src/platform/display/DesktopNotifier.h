#pragma once
// Shows the local notifications that fire while the client is not active as desktop
// notifications, through the session bus's notification service when one runs; otherwise each
// is one line on stderr. The service is looked for once, at the first notification.
#include <string>

namespace plat {

struct LocalNotification;

class DesktopNotifier {
public:
    // Makes show() the application's notification presenter.
    static void install();
    // Answers whether the notification service took it.
    static bool show(const LocalNotification& notification);
    static bool serviceRunning();

    DesktopNotifier() = delete;
};

}  // namespace plat

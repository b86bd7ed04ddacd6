#include "Classes/WaitResponseModules/TKLocalNotifier.h"

#include "platform/ui/Application.h"

std::shared_ptr<TKLocalNotifier> TKLocalNotifier::sharedInstance() {
    static const auto* instance = new std::shared_ptr<TKLocalNotifier>(new TKLocalNotifier());
    return *instance;
}

void TKLocalNotifier::cancelAllLocalNotification() {
    plat::Application::shared().cancelAllLocalNotifications();
}

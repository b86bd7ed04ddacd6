/*
 * Shows local notifications through the freedesktop notification service on the session bus.
 * install makes show the application's presenter, with a line on stderr as the fallback. show and
 * serviceRunning share one connection, which notificationBus finds on first use, and clean bounds
 * and repairs each string sent.
 */
#include "platform/display/DesktopNotifier.h"

#include <gio/gio.h>

#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"

namespace plat {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 500;
constexpr std::size_t kMaxBody = 1024;

// The session bus when a notification service owns its name there; null otherwise.
GDBusConnection* notificationBus() {
    // Checked once per process: a service that starts or stops later is not noticed.
    static GDBusConnection* bus = [] () -> GDBusConnection* {
        GError* error = nullptr;
        GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!c) {
            g_clear_error(&error);
            return nullptr;
        }
        // Blocks for up to kCallTimeoutMs. A failed or timed-out call leaves owned FALSE, so the
        // bus counts as having no service.
        GVariant* reply = g_dbus_connection_call_sync(
            c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        g_clear_error(&error);
        if (!owned) {
            g_object_unref(c);
            return nullptr;
        }
        return c;
    }();
    return bus;
}

// Text as the service takes it: valid UTF-8 (others replaced) and bounded.
std::string clean(const std::string& text) {
    // The text is cut to kMaxBody bytes before validation, so a character split by the cut is
    // replaced instead of being kept half.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(std::min(text.size(), kMaxBody)));
    std::string out = valid;
    g_free(valid);
    return out;
}

}  // namespace

void DesktopNotifier::install() {
    Application::shared().setNotificationPresenter([](const LocalNotification& n) {
        if (!show(n)) std::fprintf(stderr, "plat: notification: %s\n", clean(n.alertBody).c_str());
    });
}

bool DesktopNotifier::serviceRunning() { return notificationBus() != nullptr; }

bool DesktopNotifier::show(const LocalNotification& n) {
    GDBusConnection* bus = notificationBus();
    if (!bus || n.alertBody.empty()) return false;
    const std::string app = Bundle::main().name().empty() ? std::string("Tuka") : Bundle::main().name();
    // Notify takes the app name, replaces-id 0 for a new notification, no icon, the app name as
    // summary, the body, no actions, no hints, and -1 for the service's default timeout.
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Sent without waiting for the reply: the run loop is never held up by the service.
    g_dbus_connection_call(bus, kService, "/org/freedesktop/Notifications", kService, "Notify",
                           g_variant_new("(susssasa{sv}i)", clean(app).c_str(), 0u, "", clean(app).c_str(),
                                         clean(n.alertBody).c_str(), &actions, &hints, -1),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, nullptr);
    // True means only that the call was queued; the reply and any error are dropped.
    return true;
}

}  // namespace plat

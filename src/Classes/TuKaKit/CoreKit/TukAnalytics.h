#pragma once
// Usage analytics: named events of the passenger's screens go to the analytics service and to
// the own trace log, which is uploaded each time the application enters the background.
#include <optional>
#include <string>
#include <vector>

class TukAnalytics {
public:
    // Crash-signal reporting on, a session with the analytics key and the channel of the shared
    // state, the service's debug log off.
    static void startAnalytics();
    // Reports a named event and appends it to the trace log; an absent or empty name records
    // nothing.
    static void didEvent(const std::optional<std::string>& name);
    // Records nothing (the screens call it at many places); it reads the analytics switch only.
    static void event(const std::optional<std::string>& name);
    static void beginEvent(const std::optional<std::string>& page);
    static void endEvent(const std::optional<std::string>& page);
    static void trackPageBegin(const std::optional<std::string>& page);
    static void trackPageEnd(const std::optional<std::string>& page);
    // Queues a new trace-log upload on the shared state's serial queue; the upload made by the
    // previous call is let go.
    static void startSend();

    // The application's analytics key: TUKA_ANALYTICS_KEY when set and not empty, else the
    // built-in value.
    static std::string analyticsKey();

    // The events reported to the analytics service so far in this process, oldest first.
    static std::vector<std::string> reportedEvents();
};

#pragma once
// Usage analytics: named events of the passenger's screens.
#include <optional>
#include <string>
#include <vector>

class TukAnalytics {
public:
    // Reports a named event; an absent or empty name records nothing.
    static void didEvent(const std::optional<std::string>& name);

    // The events reported so far in this process, oldest first.
    static std::vector<std::string> reportedEvents();
};

#pragma once
// What the page process answers, read as outside bytes: numbers within their bounds, texts
// UTF-8 without NUL, lists no longer than the client takes. An answer that does not read is
// nullopt; the client then ends the process that sent it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/PageWire.h"
#include "platform/ui/WebPage.h"

namespace plat {

// What the page process answers about a laid-out page.
struct PageLayout {
    Size size;
    std::string title, text;
    std::vector<WebPage::Link> links;
    std::vector<std::string> imageRequests;
    std::size_t imageBytes = 0;
    // SetImage: why pictures were not taken (empty: all were); Load and Layout: why part of the
    // page was left out (an address past what an answer holds).
    std::string refusal;
};

class PageAnswer {
public:
    static constexpr std::size_t kMaxText = pagewire::kMaxText;
    static constexpr std::size_t kMaxField = pagewire::kMaxField;
    static constexpr std::uint32_t kMaxLinks = pagewire::kMaxLinks;
    static constexpr std::size_t kMaxReason = 1000;

    // A layout (Load, Layout and SetImage answers).
    static std::optional<PageLayout> layout(const std::string& payload);
    // The reason of a failed request, cut at a character to kMaxReason bytes (an empty one
    // becomes a general reason).
    static std::optional<std::string> reason(const std::string& payload);
    // A drawing's width and height in pixels (Draw answers), within the shared memory.
    static std::optional<std::pair<int, int>> drawn(const std::string& payload);
};

}  // namespace plat

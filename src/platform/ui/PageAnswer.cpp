/*
 * Reads the page process's answers with `pagewire::Reader`, which marks failure in `ok` and counts
 * unread bytes in `left`. Each reader checks both at the end, so a short, overlong or malformed
 * payload gives nullopt instead of a partial result.
 */
#include "platform/ui/PageAnswer.h"

#include "platform/ui/PageWire.h"

namespace plat {

// The order is width and height, title, text, the link count with each link's address, text and
// four frame numbers, then the image count with addresses, the image byte total and the refusal.
std::optional<PageLayout> PageAnswer::layout(const std::string& payload) {
    pagewire::Reader in(payload);
    PageLayout out;
    out.size.width = in.num();
    out.size.height = in.num();
    out.title = in.text(kMaxField);
    out.text = in.text(kMaxText);
    const std::uint32_t links = in.u32();
    // The count is checked before the loop, so an oversized count fails without building entries;
    // the loop also stops once the reader fails.
    if (links > kMaxLinks) return std::nullopt;
    for (std::uint32_t i = 0; i < links && in.ok; ++i) {
        WebPage::Link link;
        link.href = in.text(kMaxField);
        link.text = in.text(kMaxField);
        float x = in.num(), y = in.num(), w = in.num(), h = in.num();
        link.frame = {x, y, w, h};
        out.links.push_back(std::move(link));
    }
    const std::uint32_t images = in.u32();
    if (images > WebPage::kMaxImages) return std::nullopt;
    for (std::uint32_t i = 0; i < images && in.ok; ++i) out.imageRequests.push_back(in.text(kMaxField));
    out.imageBytes = static_cast<std::size_t>(in.u64());
    out.refusal = pagewire::cutText(in.text(kMaxField), kMaxReason);
    // Bytes left after the last field reject the answer, as do negative sizes.
    if (!in.ok || in.left != 0 || out.size.width < 0 || out.size.height < 0) return std::nullopt;
    return out;
}

std::optional<std::string> PageAnswer::reason(const std::string& payload) {
    // Text that is not UTF-8 or holds a NUL is unreadable; an empty text is replaced by a general
    // reason.
    if (!isValidUtf8(payload) || payload.find('\0') != std::string::npos) return std::nullopt;
    if (payload.empty()) return "the page process gave no reason";
    return pagewire::cutText(payload, kMaxReason);
}

std::optional<std::pair<int, int>> PageAnswer::drawn(const std::string& payload) {
    pagewire::Reader in(payload);
    const std::uint32_t w = in.u32(), h = in.u32();
    // Four bytes per pixel, multiplied in `size_t` so the product cannot wrap; for example 1000 by
    // 800 needs 3,200,000 bytes, which must fit in `kDrawBytes`.
    if (!in.ok || in.left != 0 || w < 1 || h < 1 || w > pagewire::kMaxDrawSide || h > pagewire::kMaxDrawSide ||
        std::size_t(w) * h * 4 > pagewire::kDrawBytes)
        return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

}  // namespace plat

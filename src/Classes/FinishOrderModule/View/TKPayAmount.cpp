/*
 * Turns typed yuan text into whole fen and into the text the fare box should show, both by walking
 * the decimal digits one at a time so no floating point enters.
 */
#include "Classes/FinishOrderModule/View/TKPayAmount.h"

std::optional<std::int64_t> fenFromYuanText(std::string_view text) {
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view cents = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.size() > 9 || cents.size() > 2) return std::nullopt;
    std::int64_t fen = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        fen = fen * 10 + (c - '0');
    }
    // Always appends exactly two cent digits and pads missing ones with 0: "12." gives 1200, ".5"
    // gives 50, "0.29" gives 29.
    for (std::size_t i = 0; i < 2; ++i) {
        int digit = 0;
        if (i < cents.size()) {
            if (cents[i] < '0' || cents[i] > '9') return std::nullopt;
            digit = cents[i] - '0';
        }
        fen = fen * 10 + digit;
    }
    return fen;
}

std::optional<std::string> fareTextOf(std::string_view text) {
    const auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    const std::string_view cents = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    for (std::string_view part : {whole, cents})
        for (char c : part)
            if (c < '0' || c > '9') return std::nullopt;  // a second point included
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    // Digits are counted after the leading zeros go, so "00012" passes as "12"; cents are never
    // trimmed.
    if (whole.size() > kFareWholeDigits || cents.size() > kFareDecimals) return std::nullopt;
    if (point == std::string_view::npos) return std::string(whole);
    // An empty whole part before the point is shown as "0", so "." becomes "0.".
    return std::string(whole.empty() ? "0" : whole) + "." + std::string(cents);
}

/*
 * Reads a route as text, one point a line, and turns it into RoutePoint values or one error
 * message. load reads the file through file::readRegular, capped at kMaxBytes, and hands the bytes
 * to parse. parse walks the text line by line and stops at the first bad line, so a caller gets
 * either every point or nullopt, with the reason written to *error when error is non-null.
 */
#include "platform/display/RouteFile.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/foundation/File.h"

namespace plat {

namespace {

// Accepts only text that strtod consumes in full, apart from trailing spaces, tabs or carriage
// returns, and whose value is finite: "12.5 " passes, while "12x" and "inf" fail. strtod skips
// leading whitespace by itself.
bool number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
    return end && *end == '\0' && std::isfinite(out);
}

// Writes the reason only when the caller gave somewhere to put it, and always answers false.
bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

std::optional<std::vector<RoutePoint>> RouteFile::load(const std::string& path, std::string* error) {
    std::string why;
    auto bytes = file::readRegular(path, kMaxBytes, &why);
    if (!bytes) {
        // A missing or unreadable file keeps the short message; anything else says what it is.
        fail(error, why.rfind("is ", 0) == 0 ? path + " " + why : "cannot read " + path);
        return std::nullopt;
    }
    // The bytes are copied into a string for parsing; their size is already bounded by kMaxBytes.
    const std::string text(bytes->begin(), bytes->end());
    return parse(text, error);
}

std::optional<std::vector<RoutePoint>> RouteFile::parse(const std::string& text, std::string* error) {
    std::vector<RoutePoint> out;
    std::istringstream in(text);
    std::string line;
    // Every line is counted, skipped ones included, so a message names the line as an editor
    // numbers it.
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A line of only spaces, tabs and CR is skipped, as is one whose first other character is
        // '#'; a '#' after leading spaces still makes a comment.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string at = "line " + std::to_string(lineNo) + ": ";
        const auto c1 = line.find(',');
        const auto c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1);
        // Exactly two commas are required: "1,2" leaves c2 at npos and "1,2,3,4" finds a third
        // comma, so both are rejected.
        if (c2 == std::string::npos || line.find(',', c2 + 1) != std::string::npos) {
            fail(error, at + "expected seconds,latitude,longitude");
            return std::nullopt;
        }
        double t = 0, lat = 0, lng = 0;
        // The fields are the text before c1, between c1 and c2, and after c2; an empty field fails
        // in number.
        if (!number(line.substr(0, c1), t) || !number(line.substr(c1 + 1, c2 - c1 - 1), lat) ||
            !number(line.substr(c2 + 1), lng)) {
            fail(error, at + "not a number");
            return std::nullopt;
        }
        // Equal times pass, so points may share a second; only a negative time or one below the
        // previous point fails.
        if (t < 0 || (!out.empty() && t < out.back().time)) {
            fail(error, at + "time goes back");
            return std::nullopt;
        }
        if (std::fabs(lat) > 90 || std::fabs(lng) > 180) {
            fail(error, at + "coordinate out of range");
            return std::nullopt;
        }
        // Checked before the push, so exactly kMaxPoints points are taken and the next valid line
        // fails; this message carries no line number.
        if (out.size() == kMaxPoints) {
            fail(error, "more than " + std::to_string(kMaxPoints) + " points");
            return std::nullopt;
        }
        out.push_back(RoutePoint{t, Coordinate2D{lat, lng}});
    }
    // A text of only comments and blank lines fails as well.
    if (out.empty()) {
        fail(error, "no points");
        return std::nullopt;
    }
    return out;
}

}  // namespace plat

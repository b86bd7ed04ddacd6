#pragma once
// A prefix test that tolerates a prefix that is not a text: it then answers false. As with the
// platform's own test, the empty prefix is never a prefix.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

bool safeHasPrefix(const std::string& text, const std::string& prefix);
bool safeHasPrefix(const std::string& text, const char* prefix);
bool safeHasPrefix(const std::string& text, const std::optional<std::string>& prefix);
bool safeHasPrefix(const std::string& text, const plat::Value& prefix);

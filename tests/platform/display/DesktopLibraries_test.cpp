// The window's and the sound's libraries are loaded on the first call: a library that cannot be
// loaded, or lacks a function, gives null and the reason, once, without another attempt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/display/DesktopLibraries.h"

namespace {

using plat::OnDemandLibrary;

TEST(OnDemandLibrary, FindsFunctionsOrSaysWhyNot) {
    OnDemandLibrary zlib("libz.so.1");
    EXPECT_FALSE(zlib.loaded());
    EXPECT_STREQ(zlib.error(), "");
    auto version = reinterpret_cast<const char* (*)()>(zlib.symbol("zlibVersion"));
    ASSERT_NE(version, nullptr) << zlib.error();
    EXPECT_TRUE(zlib.loaded());
    EXPECT_EQ(std::string(version()).substr(0, 2), "1.");

    EXPECT_EQ(zlib.symbol("tukaNoSuchFunction"), nullptr);
    EXPECT_NE(std::strstr(zlib.error(), "tukaNoSuchFunction"), nullptr) << zlib.error();
    // Found names keep working after a miss.
    EXPECT_EQ(zlib.symbol("zlibVersion"), reinterpret_cast<void*>(version));

    OnDemandLibrary missing("libtuka-no-such-library.so.0");
    EXPECT_EQ(missing.symbol("anything"), nullptr);
    EXPECT_FALSE(missing.loaded());
    const std::string first = missing.error();
    EXPECT_NE(first.find("libtuka-no-such-library.so.0"), std::string::npos) << first;
    // Not tried again: the first reason stands.
    EXPECT_EQ(missing.symbol("other"), nullptr);
    EXPECT_EQ(missing.error(), first);
}

}  // namespace

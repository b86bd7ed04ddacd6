#include "orvan-framework/Library/OVDigest.h"

#include <gtest/gtest.h>

TEST(OVDigest, KnownVectors) {
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // Bytes, not C strings: a zero is digested like any other byte.
    EXPECT_NE(sha1Hex(std::string_view("a\0b", 3)), sha1Hex("a"));
}

// The header block of a reply, line by line as libcurl hands it over.
#include <gtest/gtest.h>

#include "platform/net/HttpRequest.h"

namespace {

using plat::ReplyHeaders;
using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(ReplyHeaders, KeepsTheLastResponseAndTrimsItsFields) {
    ReplyHeaders h;
    for (const char* line : {"HTTP/1.1 100 Continue\r\n", "X-Interim: 1\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n",
                             "Content-Type:\t text/html; charset=gbk \t\r\n", ": no name\r\n", "no colon\r\n",
                             "X-Empty:\r\n", "set-cookie: a=1\n", "Set-Cookie: b=2", "\r\n"})
        h.add(line);
    EXPECT_EQ(h.statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(h.fields, (Fields{{"Content-Type", "text/html; charset=gbk"},
                                {"X-Empty", ""},
                                {"set-cookie", "a=1"},
                                {"Set-Cookie", "b=2"}}));
    EXPECT_EQ(ReplyHeaders::joined(h.fields, "SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(ReplyHeaders::joined(h.fields, "Set-Cookie2"), std::nullopt);
    EXPECT_EQ(ReplyHeaders::joined(h.fields, "x-empty"), "");
    const auto all = ReplyHeaders::joinedAll(h.fields);
    EXPECT_EQ(all.at("Set-Cookie"), "b=2");  // names as sent, each spelling its own entry
    EXPECT_EQ(all.size(), 4u);
}

TEST(ReplyHeaders, ThousandsOfRepeatsAllJoin) {
    // As many repeats as the header bound lets through.
    Fields fields(ReplyHeaders::kMaxBytes / 8, {"A", "1"});
    const auto joined = ReplyHeaders::joined(fields, "a");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->size(), fields.size() * 3 - 2);
}

}  // namespace

// Hostile pages: each is refused with its reason, or laid out, quickly and within memory. The
// work runs in a child process with an alarm, so a crash or a hang fails the case, not the suite.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ui/WebPage.h"
#include "platform/ui/WebPageCheck.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

// What fn answers in a child process, or how the child ended when it did not answer. The bound is
// on the child's processor time, which a loaded machine does not stretch; the alarm, six times
// as long, catches a child that hangs without computing.
std::string inChild(const std::function<std::string()>& fn, unsigned seconds = 20) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlimit cpu{seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        alarm(seconds * 6);
        std::string out = fn();
        ssize_t written = write(fds[1], out.data(), out.size());
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL
                   ? "hung"
                   : "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    return out;
}

// "refused: <reason>" or "laid out <height>".
std::string loadPage(const std::string& html) {
    std::string error;
    auto page = WebPage::create(html, "http://127.0.0.1/", &error);
    if (!page) return "refused: " + error;
    Size size = page->layout(320, 548);
    return "laid out " + std::to_string(static_cast<int>(size.height));
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

class WebPageBoundsTest : public tuka::test::PlatformTest {};

TEST_F(WebPageBoundsTest, HostilePagesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::string html;
        const char* reason;
    };
    const Case cases[] = {
        // An end tag of an ordinary element does not close the block inside it, so each
        // repetition nests two levels.
        {"misnested end tags", repeat("<span><div></span>", 10000), "deeply"},
        {"deep nesting behind end tags that close nothing", repeat("<b>", 200000) + repeat("</i>", 150000),
         "elements"},
        {"deep nesting the tag estimate misses", repeat("<div><table><tr><td></div>", 120), "deeply"},
        {"nested tables", repeat("<table><tr><td>", 20) + "x", "tables"},
        {"inline blocks, floats and orphan rows nested",
         repeat("<div style=\"display:inline-block\"><div style=\"float:left\">文字"
                "<div style=\"display:table-row\">", 9), "content"},
        {"tables made by styles", "<style>div{display:table}</style>" + repeat("<div>", 20) + "x", "tables"},
        {"an element per word", repeat("<i>a</i>", WebPage::kMaxBytes / 8), "elements"},
        {"stray end tags", repeat("<div>", 390) + repeat("</span>", 100000), "end tags"},
        {"a parse error per tag", repeat("<div>", 390) + repeat("</x>", 6000), "errors"},
        {"more words than the bound", repeat("字", 60000), "words"},
        // One run of characters, but a place to break a line every two bytes.
        {"a break opportunity every two bytes", repeat("a-", 60000), "words"},
    };
    for (const Case& c : cases) {
        std::string result = inChild([&] { return loadPage(c.html); });
        EXPECT_EQ(result.rfind("refused: ", 0), 0u) << c.what << ": " << result;
        EXPECT_NE(result.find(c.reason), std::string::npos) << c.what << ": " << result;
    }
}

TEST_F(WebPageBoundsTest, PagesWithinTheBoundsAreLaidOut) {
    const std::pair<const char*, std::string> cases[] = {
        {"nesting at the bound", repeat("<div>", WebPage::kMaxDepth - 3) + "深处"},  // html, body and the text
        {"tables nested to the bound", repeat("<table><tr><td>", webcheck::Limits::kMaxTableNesting) + "表格"},
        {"unclosed paragraphs and list items", repeat("<p>段落", 3000) + "<ul>" + repeat("<li>项", 3000)},
        {"end tags as a parser closes them", repeat("<div><span><b>文字</div>", 1500)},
        {"nested inline blocks and floats",
         repeat("<div style=\"display:inline-block\"><div style=\"float:left\">文字", 8)},
        {"a long text", repeat("这是一段很长的文字，", 4000)},
        // Clamped as the HTML standard clamps them: the table has 1000 columns at most.
        {"cells spanning every column", "<table>" + repeat("<tr><td colspan=\"2147483647\" rowspan=\"99999999\">x", 20) + "</table>"},
        {"list counters from two billion",
         "<ol start=\"2000000000\" style=\"list-style-type:upper-roman\">" + repeat("<li>项", 20) + "</ol>"},
    };
    for (const auto& [what, html] : cases) {
        std::string result = inChild([&] { return loadPage(html); });
        EXPECT_EQ(result.rfind("laid out ", 0), 0u) << what << ": " << result;
    }
}

// What the estimate on tags alone and the parsed tree find for the same page.
TEST_F(WebPageBoundsTest, TheTreeIsMeasuredAsTheParserBuildsIt) {
    webcheck::TreeShape shape;
    EXPECT_EQ(webcheck::checkTree(repeat("<span><div></span>", 100), &shape), "");
    EXPECT_EQ(shape.depth, 2 + 200);  // html, body, then two levels per repetition
    EXPECT_EQ(webcheck::checkTree(repeat("<p>a", 100), &shape), "");
    EXPECT_EQ(shape.depth, 3);  // html, body, p (text is no element)
    EXPECT_EQ(shape.elements, 100 + 3);  // and head
    EXPECT_EQ(webcheck::checkTree("<table><tr><td><table><tr><td>x</table></table>", &shape), "");
    EXPECT_EQ(shape.tableNesting, 2);
    EXPECT_LT(shape.parseBytes, 64u * 1024);
    EXPECT_EQ(webcheck::precheck(repeat("<p>a", 5000)), "");  // unclosed paragraphs do not nest
}

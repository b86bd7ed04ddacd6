#pragma once
// The page process's side: it keeps the pages the client handed over (WebPage, by the
// client's id) and answers one request at a time (PageWire.h); work the client asks to stop
// ends at its next step (between pictures, at each piece a layout measures) with a failure.
// Its program (`tuka-page`, started by PageProcess) reads requests from its socket after it has
// shut itself in: no files or sockets can be opened any more, its address space and processor
// time are bounded.
// The fuzz target and the bench call handle() in their own process.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/PageWire.h"

namespace plat {

class WebPage;

class PageServer {
public:
    // Pages kept at once; a load of another past it is refused.
    static constexpr std::size_t kMaxPages = pagewire::kMostPages;

    // Draw answers are written into drawMemory (drawBytes long).
    PageServer(void* drawMemory, std::size_t drawBytes, bool testRequests = false);
    ~PageServer();

    // One request: the kind of the answer (Answer or Failed) and its payload.
    std::pair<pagewire::Kind, std::string> handle(pagewire::Kind kind, const std::string& payload);

    // The program: `tuka-page --fd N --shm N --parent PID [--test-requests]`; it ends with its
    // parent, the client.
    static int main(int argc, char** argv);
    // Draws a little text in every style the engine uses, so that the fonts are loaded before
    // the process shuts itself in.
    static void warmUp();
    // Shuts the process in (hard limits, no capabilities, no new privileges, a filter that
    // allows the work on pages and reads and writes on sock): the reason it could not, or empty.
    static std::string shutIn(int sock);

private:
    // refusal: why a picture was not taken (picture answers), else empty.
    std::pair<pagewire::Kind, std::string> answerLayout(std::uint64_t id, const std::string& refusal = {},
                                                        bool picture = false);
    std::pair<pagewire::Kind, std::string> test(pagewire::Reader& in);
    std::pair<pagewire::Kind, std::string> act(pagewire::TestRequest what, const std::string& arg);
    void sprung(const char* request);
    static std::string probe(const std::string& what);

    void* drawMemory_;
    std::size_t drawBytes_;
    bool testRequests_;
    std::string armed_;  // a test's trap for the next load or draw
    std::map<std::uint64_t, std::shared_ptr<WebPage>> pages_;
};

}  // namespace plat

#pragma once
// The client's side of the page process: the web views' pages are parsed, laid out and drawn
// in a helper program (`tuka-page`, beside the client's program), started when a page first
// needs it and again after it ended. Requests go one at a time from a serial queue of their
// own (pictures after every other request asked meanwhile, pages' pictures in turn), under a
// watchdog on the real clock: a load past its time, a draw that never answers, a process that
// dies or passes its memory bound ends with a reason (and one log line), and the next request
// gets a fresh process. Only the page whose own request was under way when the
// process ended fails: every other page it held is loaded again in the fresh one (with the
// pictures it had taken, within a bound) when next needed; a process that ends while nothing is
// asked (or is killed from outside, while starting too) blames no page, and a request it took
// is asked again once. Processes that keep ending while idle leave their pages as drawn (a
// drawing or a layout for them answers no reason; pictures for them are kept, within a bound,
// for the process that loads them again) until a page is loaded again, or a pause has passed: then the pages whose
// pictures were kept are loaded again at once, and their layouts with the pictures answered. A process holds at most
// pagewire::kMostPages pages: before another is loaded the one asked for longest ago is let go
// there and loaded again when next needed (its pictures past the bound of those kept are
// fetched again by its view); a page waiting for pictures goes last. Pictures that come for a
// page let go load it again once for each time its view loaded it or asked for it; past that
// they are fetched again at its next load, so that pictures alone never keep pages taking turns.
// A process stopped from outside fails no page: the request waits for it, and one stopped as long as the request may take is ended and asked of a fresh one;
// one that stops itself ends at once, its page's fault. The work of a page closed while it is under way is asked to stop
// (PageWire.h's stop signal); the process ends only if that work goes on past a grace. It is
// watched while idle too (run loop's clock): memory or threads past their bounds, or processor
// time while nothing is asked, end it. One that dies at its start is started again after a pause that doubles. It ends with the client (a
// parent-death signal), and is started only from where nobody else could have written it, as
// the very file that was checked. The main thread only hands requests over and copies pixels
// back; it waits at most the frame budget for a drawing.
//
// The process is as hostile as the pages it runs: every answer must name the request awaited
// and read (PageAnswer.h), the shared memory is sealed at its size, and an answer out of step
// ends the process with a reason. While idle its socket is watched from the main run loop, so
// a death or an answer nobody asked for is noticed at once; once no web view holds a page in
// it for unneededSeconds (run loop's clock) it ends. Pictures' bytes wait for it within a
// bound per page and in all: a picture's bytes take room as they arrive (what it declared only
// bounds it), and give it back once the process has them (they are sent from where they were
// fetched, not copied); a picture refused that room goes on to disk, within a budget of its own,
// so that no view's pictures wait for another's.
//
// Pages of the operator's hosts (whose addresses may carry the passenger's token, as their
// text may) and pages of every other host never share a process: each kind of site has its
// own, with its own queue, started when first needed and ended once unneeded. A page's id
// says which it is in.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/CheckedProgram.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/PageAnswer.h"
#include "platform/ui/PageWire.h"
#include "platform/ui/WebPage.h"

namespace plat {

// Pixels of a drawn rectangle of a page (page points, at a scale).
struct PagePixels {
    Rect rect;
    float scale = 1;
    std::shared_ptr<PixelBuffer> pixels;
};

class PageProcess {
    struct Key {};

public:
    struct Limits {
        double loadSeconds = 5;      // a load, a new layout or a picture (a process's start aside)
        double frameBudget = 0.02;   // the main thread's wait for a drawing
        double drawSeconds = 5;      // a drawing that never answers ends the page
        double dropGrace = 0.2;      // a dropped page's work, asked to stop, still going on: then the process ends
        double unneededSeconds = 30;  // no page held: then the process ends
        // Processes that keep ending while idle: their pages stay as drawn this long (run loop's
        // clock, doubling each time in a row), then they are loaded again and their layouts
        // asked meanwhile answered.
        double keptAsDrawnSeconds = 10;
        std::size_t memoryBytes = std::size_t(768) << 20;  // resident size of the process
        // Pictures' bytes fetched or being fetched and not yet handed over.
        std::size_t pictureBytesPerPage = std::size_t(16) << 20;
        std::size_t pictureBytesInAll = std::size_t(32) << 20;
        // Pictures' bytes past that room, kept on disk until handed over (or kept to show their
        // page again): past it a picture fails, saying so.
        std::size_t pictureBytesOnDisk = std::size_t(256) << 20;
        // Pictures kept to show their pages again in a fresh process, in all pages together:
        // those past it are fetched again then.
        std::size_t pictureBytesKept = std::size_t(8) << 20;
    };
    static constexpr const char* kTooLongToLoad = "the page takes too long to load";
    static constexpr const char* kTooLongToDraw = "the page takes too long to draw";
    static constexpr const char* kTooLongForPicture = "a picture of the page takes too long to decode";
    static constexpr const char* kTooMuchMemory = "the page needs more memory than allowed";
    static constexpr const char* kTooMuchCpu = "the page needs more processor time than allowed";
    static constexpr const char* kNotShutIn = "the page process cannot shut itself in";
    static constexpr const char* kTooManyThreads = "the page starts more threads than allowed";
    static constexpr const char* kStopsItself = "the page process tried to stop itself";

    enum class Site { Other = 0, Operator = 1 };

    static std::shared_ptr<PageProcess> shared();
    static std::shared_ptr<PageProcess> existing();  // null while none was made
    explicit PageProcess(Key);
    ~PageProcess();  // ends the process
    PageProcess(const PageProcess&) = delete;
    PageProcess& operator=(const PageProcess&) = delete;

    Limits limits() const;
    void setLimits(const Limits& limits);
    // Tests: the process takes test requests (from its next start on).
    void setTestRequests(bool allowed);
    // Which page addresses are the operator's (set where the program is assembled); none
    // while unset.
    void setOperatorHosts(std::function<bool(const std::string& address)> isOperators);
    Site siteOf(const std::string& address) const;

    // Main thread; done is called on the main thread with the layout or the reason it failed.
    // No layout and no reason: the page stays as it is.
    using LayoutDone = std::function<void(std::optional<PageLayout>, std::string error)>;
    std::uint64_t newPage(Site site = Site::Other);
    void load(std::uint64_t page, std::string html, std::string baseUrl, Size viewport, LayoutDone done);
    // The same without a copy of the page's text, which the process's client keeps with the page.
    void load(std::uint64_t page, std::shared_ptr<const std::string> html, std::string baseUrl, Size viewport,
              LayoutDone done);
    void layout(std::uint64_t page, Size viewport, LayoutDone done);
    // Room for bytes more of a picture's body being fetched for the page: reserved when true.
    // Given back by setImages (or releasePicture for bytes not handed over). A body refused it
    // goes on to disk, within reservePictureOnDisk's budget (given back by releasePictureOnDisk).
    bool reservePicture(std::uint64_t page, std::size_t bytes);
    void releasePicture(std::uint64_t page, std::size_t bytes);
    // Each page keeps its share of the disk's budget (the budget over the pages made and not
    // dropped): another page's pictures never take it.
    bool reservePictureOnDisk(std::uint64_t page, std::size_t bytes);
    void releasePictureOnDisk(std::uint64_t page, std::size_t bytes);
    // Main thread: fetch is called (on the main thread) with the addresses of the page's
    // pictures that a page loaded again in a fresh process, or after it was let go, was loaded
    // without (more than are kept), for its view to fetch and hand over again.
    void setFetchAgain(std::uint64_t page, std::function<void(std::vector<std::string> urls)> fetch);
    // A picture of the page that failed for good (not for room): the page no longer waits for it.
    void pictureNotComing(std::uint64_t page, std::string url);
    std::size_t pictureBytesWaiting() const;
    std::size_t pictureBytesOnDisk() const;
    // Whether bytes more of the page's pictures would find room in memory now.
    bool hasPictureRoom(std::uint64_t page, std::size_t bytes) const;
    // Whether a picture as large as may come would find room for the page now, in memory or
    // within its share on disk.
    bool hasRoomForAPicture(std::uint64_t page) const;
    // Pictures' bytes as fetched (address, bytes), with the room reserved for each (of which the
    // caller already gave back what its bytes did not take): handed over
    // together, the process decodes them (within ImageDecoder's bounds) and answers one new
    // layout, whose refusal says which picture was not taken and why (none went: no layout and
    // no reason, the page stays as it is).
    struct Picture {
        std::string url;
        Data bytes;
        std::shared_ptr<const SpilledBody> onDisk;  // the bytes instead, when they went to disk
    };
    void setImages(std::uint64_t page, std::vector<Picture> pictures, std::size_t reservedEach, LayoutDone done);
    // Asks for the pixels of rect at scale. Answers them when they came within the frame
    // budget; else nullopt, and later() gets them (or the reason the page is gone; none when
    // the page stays as drawn for now).
    using DrawDone = std::function<void(std::optional<PagePixels>, std::string error)>;
    std::optional<PagePixels> draw(std::uint64_t page, Rect rect, float scale, DrawDone later);
    // The page is not shown any more: the process drops it; work under way for it ends.
    void drop(std::uint64_t page);

    // Tests: a request of PageWire's TestRequest, waited for; the answer or "failed: reason".
    std::string test(pagewire::TestRequest what, const std::string& arg = {}, Site site = Site::Other);
    int pid(Site site = Site::Other) const;  // 0 while none runs
    // The longest the main thread waited for a drawing since the last call (seconds).
    double takeLongestWait();
    int processesStarted() const;  // of both sites
    int pagesLoadedAgain() const;  // of both sites: after their process ended or let them go
    std::size_t workers(Site site = Site::Other) const;  // threads of the site's queue
    void waitUntilIdle();
    bool idle() const;
    // Where the page program is (links resolved): beside the client's program; where the build
    // wrote it only for a client run from that build folder. Never a program that others than
    // this user (or root) could have written or replaced, nor one reached through a link or
    // folder they could change (CheckedProgram.h). Empty when there is none; refusal then says
    // why the one beside the client was refused, and the fix (empty when it is missing).
    static std::string program(std::string* refusal = nullptr);
    // The same for a client whose program is in dir.
    static std::string programBeside(const std::string& dir, std::string* refusal = nullptr);

private:
    static std::optional<CheckedProgram> checkedProgramBeside(const std::string& dir, std::string* refusal);
    struct Impl;
    const std::shared_ptr<Impl>& of(std::uint64_t page) const;
    // Work of the site's queue. Handing over pictures (of the page named) goes after any other
    // work asked meanwhile, and from page to page in turn (pages the process holds before pages
    // it let go), so that no page's load, layout or drawing, nor one view's pictures, wait
    // behind a run of other views' pictures.
    static void submit(const std::shared_ptr<Impl>& site, std::function<void()> work, std::uint64_t picturesOf = 0);
    // The other hosts' site, which also keeps the pictures' room and the page numbers for both;
    // the operator's.
    std::shared_ptr<Impl> impl_, operator_;
};

}  // namespace plat

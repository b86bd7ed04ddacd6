#pragma once
// Pictures from the network: an image view shows a named placeholder until the picture at a
// URL has arrived, and a plain download hands the picture to a completion. Main thread only;
// completions come on the main thread, never inside the call.
//
// Downloads run on HttpClient::downloads(), not on the server client's queue, so a missing
// picture never reaches the server client's error handling (nor its logs). Only http and
// https URLs are fetched; a reply is capped in bytes and in pixels; decoded pictures are kept
// in a memory cache by URL.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/ImageView.h"

namespace plat {

class HttpRequest;

struct ImageDownload {
    ImagePtr image;     // null when it failed
    int status = 0;     // the HTTP status, 0 when no reply came
    std::string error;  // why it failed; empty on success
};

class ImageDownloader {
public:
    using Completion = std::function<void(const ImageDownload&)>;

    static constexpr std::size_t kMaxBytes = ImageDecoder::kMaxBytes;  // a larger reply fails
    static constexpr std::size_t kCacheBytes = 32 * 1024 * 1024;  // decoded pixels kept
    static constexpr double kTimeout = 30.0;

    static ImageDownloader& shared();
    ImageDownloader(const ImageDownloader&) = delete;
    ImageDownloader& operator=(const ImageDownloader&) = delete;

    // Shows the placeholder image at once (none for an empty name), then the picture once it
    // has arrived and decoded; a cached picture shows at once. A failed download, or bytes that
    // are no picture, leave the placeholder. A later call for the same view replaces this one.
    void setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                         const std::string& placeholderName);
    // The view stops waiting for its picture (the download itself goes on into the cache).
    void cancel(const ImageView& view);

    // Fetches and decodes the picture; one request serves every caller of the same URL. The
    // token names this caller's wait (0: answered without one).
    std::uint64_t download(const std::string& url, Completion completion);
    // That caller stops waiting; the download ends when nobody else waits for it.
    void cancelDownload(std::uint64_t token);

    ImagePtr cachedImage(const std::string& url) const;
    void clearCache();
    // Downloads under way (URLs requested and not yet reported).
    std::size_t pendingCount() const { return waiting_.size(); }

private:
    ImageDownloader() = default;
    void finish(const std::string& url, const ImageDownload& result);
    void remember(const std::string& url, const ImagePtr& image);

    struct Binding {
        std::weak_ptr<ImageView> view;
        std::string url;
        std::uint64_t token = 0;
    };
    std::map<const ImageView*, Binding> bindings_;
    std::uint64_t lastToken_ = 0;
    std::map<std::string, std::vector<std::pair<std::uint64_t, Completion>>> waiting_;
    std::map<std::string, std::shared_ptr<HttpRequest>> requests_;
    std::uint64_t lastWait_ = 0;

    struct Cached {
        ImagePtr image;
        std::size_t bytes = 0;
        mutable std::uint64_t used = 0;  // when last asked for
    };
    std::map<std::string, Cached> cache_;
    std::size_t cacheBytes_ = 0;
    mutable std::uint64_t useCount_ = 0;
};

}  // namespace plat

/*
 * download shares one HttpRequest per URL among its callers, each with a token in waiting_. It
 * decodes the reply on the pictures queue, caches the picture and posts every completion to the
 * main run loop. setImageWithURL sits on top of it: bindings_ ties each view to its latest token,
 * so only the newest request for a view sets its image. The cache drops the least recently used
 * pictures until the decoded pixels fit within kCacheBytes.
 */
#include "platform/sdk/ImageDownloader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageDecoder.h"

namespace plat {
namespace {

bool isWebUrl(const std::string& url) {
    auto startsNoCase = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsNoCase("http://") || startsNoCase("https://");
}

// Counts four bytes per decoded pixel: 100×100 pixels take 40000 bytes.
std::size_t pixelBytes(const ImagePtr& image) {
    auto px = image ? image->pixels() : nullptr;
    return px ? px->argb.size() * sizeof(std::uint32_t) : 0;
}

}  // namespace

ImageDownloader& ImageDownloader::shared() {
    static ImageDownloader downloader;
    return downloader;
}

void ImageDownloader::setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                                      const std::string& placeholderName) {
    if (!view) return;
    cancel(*view);
    view->setImage(placeholderName.empty() ? nullptr : Image::named(placeholderName));
    if (auto cached = cachedImage(url)) {
        view->setImage(cached);
        return;
    }
    // A fresh token lets a completion tell whether its binding was replaced or cancelled
    // meanwhile.
    const std::uint64_t token = ++lastToken_;
    bindings_[view.get()] = {view, url, token};
    // The raw pointer serves only as a map key; the view itself is reached through the weak_ptr.
    const ImageView* key = view.get();
    download(url, [this, key, token](const ImageDownload& result) {
        auto it = bindings_.find(key);
        if (it == bindings_.end() || it->second.token != token) return;  // replaced or cancelled
        auto target = it->second.view.lock();
        bindings_.erase(it);
        // A failed download leaves the placeholder in place.
        if (target && result.image) target->setImage(result.image);
    });
}

void ImageDownloader::cancel(const ImageView& view) { bindings_.erase(&view); }

std::uint64_t ImageDownloader::download(const std::string& url, Completion completion) {
    if (!isWebUrl(url)) {
        // Refusals are posted too, so a completion never runs inside the call.
        RunLoop::main().post([completion = std::move(completion)] {
            if (completion) completion({nullptr, 0, "Only http and https URLs are fetched"});
        });
        return 0;
    }
    if (auto cached = cachedImage(url)) {
        RunLoop::main().post([completion = std::move(completion), cached] {
            if (completion) completion({cached, 200, {}});
        });
        return 0;
    }
    // Creates the URL's entry on first use; later callers of the same URL join this list.
    auto& callers = waiting_[url];
    const std::uint64_t token = ++lastWait_;
    callers.emplace_back(token, std::move(completion));
    if (callers.size() > 1) return token;  // already on its way

    auto request = HttpRequest::create(url);
    request->setTimeout(kTimeout);
    request->setMaxResponseBytes(kMaxBytes);
    request->setCompletionBlock([this, url](const HttpRequestPtr& r) {
        const int status = r->responseStatusCode();
        if (status < 200 || status > 299) return finish(url, {nullptr, status, r->responseStatusMessage()});
        // Decoding a large picture takes longer than a frame: it runs on the pictures queue.
        pictureQueue().add([this, url, status, bytes = r->responseData()] {
            std::string why;
            auto image = ImageDecoder::decode(bytes, 1, {}, &why);
            if (!image)  // the address without its query, which may carry a signature
                std::fprintf(stderr, "plat: the picture of %s is not shown: %s\n",
                             url.substr(0, url.find('?')).c_str(), why.c_str());
            // Returns to the main thread, because waiting_, requests_ and the cache are touched
            // only there.
            RunLoop::main().post([this, url, status, image] {
                if (!image) return finish(url, {nullptr, status, "The reply is no picture"});
                // The picture is cached only while someone still waits; when cancelDownload
                // removed every caller, nothing is cached.
                if (waiting_.count(url)) remember(url, image);
                finish(url, {image, status, {}});
            });
        });
    });
    request->setFailedBlock([this, url](const HttpRequestPtr& r) {
        finish(url, {nullptr, r->responseStatusCode(), r->error().message});
    });
    // Kept here so that cancelDownload can cancel the request.
    requests_[url] = request;
    HttpClient::downloads().start(request);
    return token;
}

void ImageDownloader::cancelDownload(std::uint64_t token) {
    if (!token) return;
    // Searches every URL's callers and stops at the first match.
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        auto& callers = it->second;
        auto caller = std::find_if(callers.begin(), callers.end(), [token](const auto& c) { return c.first == token; });
        if (caller == callers.end()) continue;
        callers.erase(caller);
        // When the last caller leaves, the request is cancelled and forgotten.
        if (callers.empty()) {
            if (auto r = requests_.find(it->first); r != requests_.end()) {
                r->second->cancel();
                requests_.erase(r);
            }
            waiting_.erase(it);
        }
        return;
    }
}

void ImageDownloader::finish(const std::string& url, const ImageDownload& result) {
    auto it = waiting_.find(url);
    if (it == waiting_.end()) return;
    // The callers are taken out before any completion runs, so a completion that asks for the same
    // URL starts a new download.
    auto callers = std::move(it->second);
    waiting_.erase(it);
    requests_.erase(url);
    for (auto& [token, completion] : callers)
        if (completion) completion(result);
}

// Although const, this updates the mutable use stamp, which marks the picture as recently used.
ImagePtr ImageDownloader::cachedImage(const std::string& url) const {
    auto it = cache_.find(url);
    if (it == cache_.end()) return nullptr;
    it->second.used = ++useCount_;
    return it->second.image;
}

void ImageDownloader::remember(const std::string& url, const ImagePtr& image) {
    const std::size_t bytes = pixelBytes(image);
    // A picture larger than the whole budget is never cached.
    if (bytes > kCacheBytes) return;
    if (auto old = cache_.find(url); old != cache_.end()) {
        cacheBytes_ -= old->second.bytes;
        cache_.erase(old);
    }
    // The least recently used pictures make room.
    while (cacheBytes_ + bytes > kCacheBytes && !cache_.empty()) {
        auto oldest = std::min_element(cache_.begin(), cache_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        cacheBytes_ -= oldest->second.bytes;
        cache_.erase(oldest);
    }
    cache_[url] = {image, bytes, ++useCount_};
    cacheBytes_ += bytes;
}

// Downloads under way are left running, and their pictures are cached when they arrive.
void ImageDownloader::clearCache() {
    cache_.clear();
    cacheBytes_ = 0;
}

}  // namespace plat

// The operator's web pages: the activity pages with their pictures and share links, the share
// picture, the rating page and the passenger guide ("p_getnotice").
#include <string>

#include "Operations.h"

namespace tuka::dev {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
// Longest accepted activity id, in digits.
constexpr std::size_t kMaxIdLength = 8;

// Only 1 to 8 ASCII digits pass, e.g. "1001". As a result, the id spliced into the activity page's
// HTML and into image paths can hold no markup, slash or dot.
bool isActivityId(const std::string& id) {
    if (id.empty() || id.size() > kMaxIdLength) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

// The page asks to share with "shareclick:<grade>" links (0: no prize, only the activity) and
// closes its own share prompt when the client calls CloseDiv().
std::string activityPage(const std::string& id) {
    // The id goes into the banner's src, which comes back to webPage as activity/<id>/banner.png.
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>途卡活动</title>
<style>body{margin:0;font-family:sans-serif;background:#fff7ec;color:#333}
img{width:100%;display:block}.box{padding:12px 16px}
a.btn{display:block;margin:10px 0;padding:10px;text-align:center;background:#ff7f01;color:#fff;text-decoration:none;border-radius:4px}
#sharetip{padding:10px 16px;background:#333;color:#fff}</style>
<script>function CloseDiv(){var d=document.getElementById('sharetip');if(d){d.style.display='none';}}</script>
</head><body>
<img src="/web/activity/)" + id + R"(/banner.png" alt="活动">
<div class="box"><h3>打车抽奖，天天有礼</h3>
<p>每完成一单，即可抽奖一次。分享给朋友，再得一次机会！</p>
<a class="btn" href="shareclick:3">我中了三等奖，分享给朋友</a>
<a class="btn" href="shareclick:1">我中了一等奖，分享给朋友</a>
<a class="btn" href="shareclick:0">分享活动</a></div>
<div id="sharetip">点击上方按钮分享到微博或微信</div>
</body></html>
)";
}

// The title appears both in the title tag and as the heading. Both strings are inserted as given,
// so body may carry markup.
std::string simplePage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body style=\"font-family:sans-serif;padding:12px\"><h3>" + title + "</h3>" + body +
           "</body></html>\n";
}

}  // namespace

// path is the part after /web/, as the URLs built by the operations show. The checks run in order,
// and anything unmatched gets a plain-text 404.
RawReply webPage(const std::string& path, const World& world) {
    const std::string driver = "driver/", png = ".png";
    // Needs a non-empty id between "driver/" and ".png". A portrait is drawn only for a known
    // driver; otherwise the request falls through to the 404.
    if (path.rfind(driver, 0) == 0 && path.size() > driver.size() + png.size() &&
        path.compare(path.size() - png.size(), png.size(), png) == 0) {
        const std::string did = path.substr(driver.size(), path.size() - driver.size() - png.size());
        for (const Driver& d : world.drivers)
            if (d.did == did) return {200, "image/png", driverPortrait(did)};
    }
    const std::string activity = "activity/";
    if (path.rfind(activity, 0) == 0) {
        std::string rest = path.substr(activity.size());
        const std::string banner = "/banner.png";
        // activity/1001/banner.png leaves rest as "1001/banner.png", which is trimmed to "1001"
        // for a 640x240 banner, while activity/1001 gives the page. An id failing isActivityId in
        // either form ends in the 404.
        if (rest.size() > banner.size() && rest.compare(rest.size() - banner.size(), banner.size(), banner) == 0) {
            rest.resize(rest.size() - banner.size());
            if (isActivityId(rest)) return {200, "image/png", drawBanner(640, 240, rest)};
        } else if (isActivityId(rest)) {
            return {200, kHtml, activityPage(rest)};
        }
    }
    if (path == "share.png") return {200, "image/png", drawBanner(200, 200, "share")};
    // A picture as large as a picture may be (4096 x 1024), for pages that ask for many.
    const std::string large = "large/";
    if (path.rfind(large, 0) == 0 && path.size() > large.size() + png.size() &&
        path.compare(path.size() - png.size(), png.size(), png) == 0) {
        // Drawn once, on the first request, and then reused for every large/<anything>.png.
        static const std::string picture = drawBanner(4096, 1024, "large");
        return {200, "image/png", picture};
    }
    if (path == "notice.png") return {200, "image/png", drawBanner(600, 200, "notice")};
    if (path == "rate") return {200, kHtml, simplePage("给途卡打分", "<p>谢谢您的支持！</p>")};
    return {404, "text/plain; charset=utf-8", "not found"};
}

// These handlers return a RawReply with their own status and content type instead of a JSON
// envelope.
void addWebOperations(RawOperationTable& table) {
    // The passenger guide: a page the information screen loads as it comes.
    table["p_getnotice"] = {Base::Api, Verb::Get, [](Call& call) -> RawReply {
        // The notice parameter must be non-empty, but its value does not change the page.
        if (call.param("notice").empty()) return {400, kHtml, simplePage("参数错误", "")};
        return {200, kHtml,
                simplePage("乘客指南",
                           "<img src=\"/web/notice.png\" style=\"width:100%\" alt=\"\">"
                           "<p>1. 按住说话，说出您在哪里、要去哪里，松开即发送订单。</p>"
                           "<p>2. 也可以输入目的地，或把“家”“公司”拖到地图上一步叫车。</p>"
                           "<p>3. 司机接单后，您可以在地图上看到出租车正在赶来。</p>"
                           "<p>4. 上车后可以用微信支付车费，并给司机评价。</p>")};
    }};
}

}  // namespace tuka::dev

#pragma once
// Share texts the server attaches to the replies about one order ("share"), and the built-in
// share texts every share falls back to, so a share can always be made.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

// ---- Built-in share texts ----
// The operator's share host (plain HTTP) that the default page and picture live on.
extern const char* const kTKShareHost;                 // "http://share.tukataxi.cn"
extern const char* const kTKDefaultWeixinShareTitle;   // chat-app title
extern const char* const kTKDefaultWeixinShareContent; // chat-app description
extern const char* const kTKDefaultWbShareTitle;       // microblog title
std::string TKDefaultSharePageUrl();     // kTKShareHost + "/api/v1/share"
std::string TKDefaultSharePicUrl();      // kTKShareHost + "/static/api/img/share_img.jpg"
std::string TKDefaultWbShareContent();   // microblog text, one blank, the default share page

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKPayShareModel {
public:
    static constexpr const char* kArchiveClassName = "TKPayShareModel";

    TKPayShareModel() = default;
    virtual ~TKPayShareModel() = default;
    virtual std::string className() const { return "TKPayShareModel"; }

    // nullptr unless json is an object; missing texts take the built-in defaults.
    static std::shared_ptr<TKPayShareModel> parseDataFromJson(const plat::Value& json);

    // Keyed archiving; decoding defaults nothing.
    void encodeWithCoder(plat::Coder& coder) const;
    static std::shared_ptr<TKPayShareModel> initWithCoder(const plat::Coder& coder);

    bool show_sharebutton() const { return show_sharebutton_; }
    void setShow_sharebutton(bool v) { show_sharebutton_ = v; }
    const std::optional<std::string>& weixin_share_title() const { return weixin_share_title_; }
    void setWeixin_share_title(std::optional<std::string> v) { weixin_share_title_ = std::move(v); }
    const std::optional<std::string>& weixin_share_content() const { return weixin_share_content_; }
    void setWeixin_share_content(std::optional<std::string> v) { weixin_share_content_ = std::move(v); }
    const std::optional<std::string>& weibo_share_content() const { return weibo_share_content_; }
    void setWeibo_share_content(std::optional<std::string> v) { weibo_share_content_ = std::move(v); }
    const std::optional<std::string>& share_pic() const { return share_pic_; }
    void setShare_pic(std::optional<std::string> v) { share_pic_ = std::move(v); }
    const std::optional<std::string>& weixin_share_url() const { return weixin_share_url_; }
    void setWeixin_share_url(std::optional<std::string> v) { weixin_share_url_ = std::move(v); }
    const std::optional<std::string>& weixin_share_pic() const { return weixin_share_pic_; }
    void setWeixin_share_pic(std::optional<std::string> v) { weixin_share_pic_ = std::move(v); }
    const std::optional<std::string>& activityid() const { return activityid_; }
    void setActivityid(std::optional<std::string> v) { activityid_ = std::move(v); }
    // 1: share the big picture as an image; anything else: the web page with the thumbnail.
    std::int32_t weixin_share_type() const { return weixin_share_type_; }
    void setWeixin_share_type(std::int32_t v) { weixin_share_type_ = v; }
    const std::optional<std::string>& weixin_share_big_pic() const { return weixin_share_big_pic_; }
    void setWeixin_share_big_pic(std::optional<std::string> v) { weixin_share_big_pic_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKPayShareModel>> fields();
    bool show_sharebutton_ = false;
    std::optional<std::string> weixin_share_title_;
    std::optional<std::string> weixin_share_content_;
    std::optional<std::string> weibo_share_content_;
    std::optional<std::string> share_pic_;
    std::optional<std::string> weixin_share_url_;
    std::optional<std::string> weixin_share_pic_;
    std::optional<std::string> activityid_;
    std::int32_t weixin_share_type_ = 0;
    std::optional<std::string> weixin_share_big_pic_;
};

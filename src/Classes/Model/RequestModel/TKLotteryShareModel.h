/*
 * Keeps the share texts read from the reply, plus one image slot that the parser never fills.
 * Every member has a public setter, so a page can replace any of them after parsing.
 */
#pragma once
// The share content of an activity grade. weixin_img is not in the reply: the activity page
// keeps the downloaded chat-app picture there.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "platform/ui/Image.h"

class TKLotteryShareModel : public TKRequestModel {
public:
    std::string className() const override { return "TKLotteryShareModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKLotteryShareModel> parseDataFromJson(const plat::Value& json);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
    const std::optional<std::string>& content() const { return content_; }
    void setContent(std::optional<std::string> v) { content_ = std::move(v); }
    const std::optional<std::string>& pic() const { return pic_; }
    void setPic(std::optional<std::string> v) { pic_ = std::move(v); }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> v) { url_ = std::move(v); }
    // weixin_pic comes from the reply. weixin_img is separate and stays empty until setWeixin_img
    // is called.
    const std::optional<std::string>& weixin_pic() const { return weixin_pic_; }
    void setWeixin_pic(std::optional<std::string> v) { weixin_pic_ = std::move(v); }
    const std::optional<std::string>& activityid() const { return activityid_; }
    void setActivityid(std::optional<std::string> v) { activityid_ = std::move(v); }
    // Returns the held ImagePtr by value. It is whatever was last passed to setWeixin_img, or a
    // default-constructed ImagePtr before that.
    plat::ImagePtr weixin_img() const { return weixin_img_; }
    void setWeixin_img(plat::ImagePtr v) { weixin_img_ = std::move(v); }

private:
    // Each text field is nullopt until it is parsed or set.
    std::optional<std::string> title_;
    std::optional<std::string> content_;
    std::optional<std::string> pic_;
    std::optional<std::string> url_;
    std::optional<std::string> weixin_pic_;
    std::optional<std::string> activityid_;
    plat::ImagePtr weixin_img_;
};

/*
 * Holds one reply's share and activity texts as optional strings, plus an integer icon type.
 * parseDataFromJson fills them from a reply object. The pages read them through the getters and
 * may overwrite any of them through the setters. No field depends on another, so setters can be
 * called in any order.
 */
#pragma once
// Share and activity content of the wait-for-the-taxi pages. A model made without a reply has
// every text absent; the pages fill it with their own texts when the request fails.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKSnsContentModel : public TKRequestModel {
public:
    std::string className() const override { return "TKSnsContentModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKSnsContentModel> parseDataFromJson(const plat::Value& json);

    // Each getter returns a reference into this model, so it is valid only while the model lives
    // and until the matching setter runs.
    const std::optional<std::string>& detail() const { return detail_; }
    void setDetail(std::optional<std::string> v) { detail_ = std::move(v); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
    const std::optional<std::string>& pic_url() const { return pic_url_; }
    void setPic_url(std::optional<std::string> v) { pic_url_ = std::move(v); }
    std::int32_t icon_type() const { return icon_type_; }
    void setIcon_type(std::int32_t v) { icon_type_ = v; }
    const std::optional<std::string>& redirect() const { return redirect_; }
    void setRedirect(std::optional<std::string> v) { redirect_ = std::move(v); }
    const std::optional<std::string>& icon_name() const { return icon_name_; }
    void setIcon_name(std::optional<std::string> v) { icon_name_ = std::move(v); }
    const std::optional<std::string>& activity_title() const { return activity_title_; }
    void setActivity_title(std::optional<std::string> v) { activity_title_ = std::move(v); }
    const std::optional<std::string>& activityid() const { return activityid_; }
    void setActivityid(std::optional<std::string> v) { activityid_ = std::move(v); }

private:
    std::optional<std::string> detail_;
    std::optional<std::string> title_;
    std::optional<std::string> pic_url_;
    // 0 both on a model built without a reply and on a reply without icon_type.
    std::int32_t icon_type_ = 0;
    std::optional<std::string> redirect_;
    // Absent on a model built without a reply, but a parsed model fills it with its default text
    // when the key is missing. A page can therefore tell the two cases apart.
    std::optional<std::string> icon_name_;
    // Absent on a model built without a reply. After parsing it always holds a text: either the
    // reply's value or the default.
    std::optional<std::string> activity_title_;
    std::optional<std::string> activityid_;
};

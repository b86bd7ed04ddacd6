/*
 * Declares the banner model on top of TKRequestListModel of plat::Value, adding a result code,
 * redirect target, picture and title. Only parseDataFromJson fills these from a reply; otherwise
 * they change through the setters alone.
 */
#pragma once
// The side menu's activity banner.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKActivityInfoModel : public TKRequestListModel<plat::Value> {
public:
    std::string className() const override { return "TKActivityInfoModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKActivityInfoModel> parseDataFromJson(const plat::Value& json);

    // 0 both when never set and when the reply has no "code".
    std::int32_t code() const { return code_; }
    void setCode(std::int32_t v) { code_ = v; }
    const std::optional<std::string>& redirect() const { return redirect_; }
    void setRedirect(std::optional<std::string> v) { redirect_ = std::move(v); }
    const std::optional<std::string>& pic_url() const { return pic_url_; }
    void setPic_url(std::optional<std::string> v) { pic_url_ = std::move(v); }
    // Present after parsing even when the reply omits it, since the title then takes the built-in
    // text.
    const std::optional<std::string>& activity_title() const { return activity_title_; }
    void setActivity_title(std::optional<std::string> v) { activity_title_ = std::move(v); }

private:
    std::int32_t code_ = 0;
    std::optional<std::string> redirect_;
    std::optional<std::string> pic_url_;
    std::optional<std::string> activity_title_;
};

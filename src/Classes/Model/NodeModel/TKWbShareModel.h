#pragma once
// The microblog invitation texts of the server configuration.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

class TKWbShareModel {
public:
    virtual ~TKWbShareModel() = default;
    virtual std::string className() const { return "TKWbShareModel"; }

    // nullptr unless json is an object; a missing key leaves its text absent.
    static std::shared_ptr<TKWbShareModel> parseDataFromJson(const plat::Value& json);
    // The built-in title, microblog text and picture.
    void addDefaultValue();

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }
    const std::optional<std::string>& detail() const { return detail_; }
    void setDetail(std::optional<std::string> v) { detail_ = std::move(v); }
    const std::optional<std::string>& pic_url() const { return pic_url_; }
    void setPic_url(std::optional<std::string> v) { pic_url_ = std::move(v); }

private:
    std::optional<std::string> title_;
    std::optional<std::string> detail_;
    std::optional<std::string> pic_url_;
};

/*
 * Models one passenger comment as four optional texts, filled from a reply or through setters.
 * Level and time are kept as text, with no number parsing. className and description are virtual,
 * so a subclass's name shows in its description.
 */
#pragma once
// One passenger's comment on the driver page.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

class TKCommentModel {
public:
    virtual ~TKCommentModel() = default;
    virtual std::string className() const { return "TKCommentModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKCommentModel> parseDataFromJson(const plat::Value& json);
    // Built from className() and the object through tkmodel::objectText.
    virtual std::string description() const;

    const std::optional<std::string>& passenger_phone() const { return passenger_phone_; }
    void setPassenger_phone(std::optional<std::string> v) { passenger_phone_ = std::move(v); }
    const std::optional<std::string>& comment_level() const { return comment_level_; }
    void setComment_level(std::optional<std::string> v) { comment_level_ = std::move(v); }
    const std::optional<std::string>& comment_time() const { return comment_time_; }
    void setComment_time(std::optional<std::string> v) { comment_time_ = std::move(v); }
    const std::optional<std::string>& comment_txt() const { return comment_txt_; }
    void setComment_txt(std::optional<std::string> v) { comment_txt_ = std::move(v); }

private:
    // All four stay absent until parseDataFromJson or a setter fills them.
    std::optional<std::string> passenger_phone_;
    std::optional<std::string> comment_level_;
    std::optional<std::string> comment_time_;
    std::optional<std::string> comment_txt_;
};

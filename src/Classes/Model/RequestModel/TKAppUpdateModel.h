/*
 * Holds the version-update offer that TKAppUpdateModel::parseDataFromJson fills: the version, a
 * force flag, the link to open and the texts of the dialog and its two buttons. The getters and
 * setters only store and return; no setter applies the defaults that parsing gives. A model that
 * is made directly and not parsed holds nullopt strings and isForce 0.
 */
#pragma once
// The version-update offer with its button texts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKAppUpdateModel : public TKRequestModel {
public:
    std::string className() const override { return "TKAppUpdateModel"; }

    // Without a usable "update_url" the store page of the application. nullptr unless json is
    // an object.
    static std::shared_ptr<TKAppUpdateModel> parseDataFromJson(const plat::Value& json);

    const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::optional<std::string> v) { version_ = std::move(v); }
    // 1: the update is required.
    std::int32_t isForce() const { return isForce_; }
    void setIsForce(std::int32_t v) { isForce_ = v; }
    const std::optional<std::string>& updateUrl() const { return updateUrl_; }
    void setUpdateUrl(std::optional<std::string> v) { updateUrl_ = std::move(v); }
    const std::optional<std::string>& updateTitle() const { return updateTitle_; }
    void setUpdateTitle(std::optional<std::string> v) { updateTitle_ = std::move(v); }
    const std::optional<std::string>& updateMsg() const { return updateMsg_; }
    void setUpdateMsg(std::optional<std::string> v) { updateMsg_ = std::move(v); }
    const std::optional<std::string>& ignoreBtnText() const { return ignoreBtnText_; }
    void setIgnoreBtnText(std::optional<std::string> v) { ignoreBtnText_ = std::move(v); }
    const std::optional<std::string>& updateBtnText() const { return updateBtnText_; }
    void setUpdateBtnText(std::optional<std::string> v) { updateBtnText_ = std::move(v); }

private:
    std::optional<std::string> version_;
    std::int32_t isForce_ = 0;
    std::optional<std::string> updateUrl_;
    std::optional<std::string> updateTitle_;
    std::optional<std::string> updateMsg_;
    std::optional<std::string> ignoreBtnText_;
    std::optional<std::string> updateBtnText_;
};

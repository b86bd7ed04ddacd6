#pragma once
// The operator's contact data, from the configuration's "|"-separated company text.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

class TKCompanyModel {
public:
    virtual ~TKCompanyModel() = default;
    virtual std::string className() const { return "TKCompanyModel"; }

    // "name|地址:..|网址:..|电话:..|邮箱:..": each "key:value" item is sorted into e-mail, phone or
    // web site by its value; companyText is the whole text with a line per item.
    static std::shared_ptr<TKCompanyModel> parseDataFromString(const std::string& text);
    // "name", "addr", "phone", "website"; nullptr unless json is an object.
    static std::shared_ptr<TKCompanyModel> parseDataFromJson(const plat::Value& json);

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& addr() const { return addr_; }
    void setAddr(std::optional<std::string> v) { addr_ = std::move(v); }
    const std::optional<std::string>& phone() const { return phone_; }
    void setPhone(std::optional<std::string> v) { phone_ = std::move(v); }
    const std::optional<std::string>& webSite() const { return webSite_; }
    void setWebSite(std::optional<std::string> v) { webSite_ = std::move(v); }
    const std::optional<std::string>& eMail() const { return eMail_; }
    void setEMail(std::optional<std::string> v) { eMail_ = std::move(v); }
    const std::optional<std::string>& companyText() const { return companyText_; }
    void setCompanyText(std::optional<std::string> v) { companyText_ = std::move(v); }

private:
    std::optional<std::string> name_;
    std::optional<std::string> addr_;
    std::optional<std::string> phone_;
    std::optional<std::string> webSite_;
    std::optional<std::string> eMail_;
    std::optional<std::string> companyText_;
};

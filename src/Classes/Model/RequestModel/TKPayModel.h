/*
 * Holds the fields of one payment reply: five payment parameters, the order texts, the prompt flag
 * and texts, and a share model. Every member has a getter and a setter, and parseDataFromJson
 * fills them from a reply.
 */
#pragma once
// The parameters of a chat-app payment chosen by the payment server, with the payment panel's
// texts and the share content offered after paying.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"

class TKPayModel : public TKRequestModel {
public:
    std::string className() const override { return "TKPayModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKPayModel> parseDataFromJson(const plat::Value& json);

    // appkey, prepayid, noncestr, timestamp and partnerid are all kept as optional text, timestamp
    // included; nothing here checks that they are present.
    const std::optional<std::string>& appkey() const { return appkey_; }
    void setAppkey(std::optional<std::string> v) { appkey_ = std::move(v); }
    const std::optional<std::string>& prepayid() const { return prepayid_; }
    void setPrepayid(std::optional<std::string> v) { prepayid_ = std::move(v); }
    const std::optional<std::string>& noncestr() const { return noncestr_; }
    void setNoncestr(std::optional<std::string> v) { noncestr_ = std::move(v); }
    const std::optional<std::string>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<std::string> v) { timestamp_ = std::move(v); }
    const std::optional<std::string>& partnerid() const { return partnerid_; }
    void setPartnerid(std::optional<std::string> v) { partnerid_ = std::move(v); }
    const std::optional<std::string>& pay_order_title() const { return pay_order_title_; }
    void setPay_order_title(std::optional<std::string> v) { pay_order_title_ = std::move(v); }
    const std::optional<std::string>& pay_order_subtitle() const { return pay_order_subtitle_; }
    void setPay_order_subtitle(std::optional<std::string> v) { pay_order_subtitle_ = std::move(v); }
    // A plain bool that defaults to false, so a missing reply key and an explicit false look
    // alike.
    bool show_prompt() const { return show_prompt_; }
    void setShow_prompt(bool v) { show_prompt_ = v; }
    // The prompt texts are read whether or not show_prompt is set.
    const std::optional<std::string>& prompt_title() const { return prompt_title_; }
    void setPrompt_title(std::optional<std::string> v) { prompt_title_ = std::move(v); }
    const std::optional<std::string>& prompt_subtitle() const { return prompt_subtitle_; }
    void setPrompt_subtitle(std::optional<std::string> v) { prompt_subtitle_ = std::move(v); }
    // May be null; nothing in this model guarantees that share content exists.
    const std::shared_ptr<TKPayShareModel>& shareModel() const { return shareModel_; }
    void setShareModel(std::shared_ptr<TKPayShareModel> v) { shareModel_ = std::move(v); }

private:
    std::optional<std::string> appkey_;
    std::optional<std::string> prepayid_;
    std::optional<std::string> noncestr_;
    std::optional<std::string> timestamp_;
    std::optional<std::string> partnerid_;
    std::optional<std::string> pay_order_title_;
    std::optional<std::string> pay_order_subtitle_;
    bool show_prompt_ = false;
    std::optional<std::string> prompt_title_;
    std::optional<std::string> prompt_subtitle_;
    std::shared_ptr<TKPayShareModel> shareModel_;
};

#include "Operations.h"

namespace tuka::dev {

namespace {

// The newest version of the passenger's application; the client decides whether it is newer.
constexpr const char* kNewestVersion = "2.3.1";

}  // namespace

void addConfigOperations(OperationTable& table) {
    // The whole configuration every time, whatever version the client already holds.
    table["p_getconfig"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json reply = call.world.config.is_object() ? call.world.config
                                                             : nlohmann::json::object();
        reply.update(envelope());
        return reply;
    }};

    // An empty "update_url" sends the client to the store page it knows.
    table["p_appupdate"] = {Base::Api, Verb::Get, [](Call& call) {
        if (call.param("apptype").empty()) return envelope(err::kBadRequest, "参数错误");
        nlohmann::json reply = envelope();
        reply["version"] = kNewestVersion;
        reply["is_force"] = 0;
        reply["update_url"] = "";
        reply["update_title"] = "有版本更新";
        reply["update_msg"] = "修复了一些问题，叫车更顺畅";
        reply["ignore_btn"] = "下次再说";
        reply["update_btn"] = "马上更新";
        return reply;
    }};

    // The service cities of the configuration.
    table["getcitylist"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json reply = envelope();
        const nlohmann::json& config = call.world.config;
        reply["city"] = config.is_object() && config.contains("city") ? config["city"] : nlohmann::json::array();
        return reply;
    }};

    table["op_tips"] = {Base::Api, Verb::Get, [](Call&) {
        nlohmann::json reply = envelope();
        reply["tips"] = {"按住说话，松开发送订单", "拖到“家”或“公司”，一步叫车",
                         "加小费，司机抢单更积极"};
        return reply;
    }};
}

}  // namespace tuka::dev

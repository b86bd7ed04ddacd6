#include <string_view>
#include <vector>

#include "Operations.h"
#include "Passenger.h"

namespace tuka::dev {

namespace {

constexpr const char* kActivityId = "1001";

std::string activityPage(const World& world) { return world.selfBase + "/web/activity/" + kActivityId; }
std::string activityPicture(const World& world) { return activityPage(world) + "/banner.png"; }

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// The share text of a grade the activity page links ("shareclick:<grade>"); grade 0, and any
// grade the lottery does not have, is taking part without a prize.
std::string lotteryShareText(const std::string& grade) {
    if (grade == "1") return "我在途卡打车抽奖中了一等奖，快来一起抽！";
    if (grade == "2") return "我在途卡打车抽奖中了二等奖，快来一起抽！";
    if (grade == "3") return "我在途卡打车抽奖中了三等奖，快来一起抽！";
    return "我参加了途卡打车抽奖，每完成一单就能抽一次，快来试试！";
}

// A mobile number as the operator takes it: eleven digits, 1 then 3 to 9, also behind the
// country code ("86" or "0086"), which is how the client sends "+86 139 0000 1111".
bool isMobileNumber(std::string_view text) {
    if (text.size() == 15 && text.starts_with("0086")) text.remove_prefix(4);
    else if (text.size() == 13 && text.starts_with("86")) text.remove_prefix(2);
    if (text.size() != 11 || text[0] != '1' || text[1] < '3' || text[1] > '9') return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void addSharingOperations(OperationTable& table) {
    // What the waiting pages offer to share for the order: a text item (icon type 0), an
    // activity picture (1), a kind the client does not know (2) or a refusal, as its plan says.
    table["p_snsconfig"] = {Base::Api, Verb::Get, [](Call& call) {
        int item = 0;
        if (const Order* order = call.world.findOrder(call.param("oid"))) item = call.world.planOf(*order).shareItem;
        if (item < 0) return envelope(err::kServerError, "系统忙碌中");
        nlohmann::json reply = envelope();
        reply["title"] = item == 1 ? "打车抽奖，天天有礼" : "我在用途卡打车";
        reply["detail"] = "说一声就能叫到出租车，你也试试！" + activityPage(call.world);
        reply["pic_url"] = activityPicture(call.world);
        reply["icon_type"] = item;
        reply["redirect"] = activityPage(call.world);
        reply["icon_name"] = "告诉朋友";
        reply["activity_title"] = "途卡活动";
        reply["activityid"] = kActivityId;
        return reply;
    }};

    // The side menu's banner: code 1 shows it.
    table["p_activityinfo"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json reply = envelope();
        reply["code"] = 1;
        reply["redirect"] = activityPage(call.world);
        reply["pic_url"] = activityPicture(call.world);
        reply["activity_title"] = "途卡活动";
        return reply;
    }};

    table["p_lotteryshare"] = {Base::Api, Verb::Get, [](Call& call) {
        nlohmann::json reply = envelope();
        reply["title"] = "途卡抽奖";
        reply["content"] = lotteryShareText(call.param("grade"));
        reply["pic"] = activityPicture(call.world);
        reply["url"] = activityPage(call.world);
        reply["weixin_pic"] = activityPicture(call.world);
        reply["activityid"] = kActivityId;
        return reply;
    }};

    // A finished share is only taken note of.
    table["p_sharesucc"] = {Base::Api, Verb::Get, [](Call&) { return envelope(); }};

    // Invitations go to phones given with their names, one name per phone.
    table["p_smsrecommend"] = {Base::Api, Verb::Post, [](Call& call) {
        if (passengerOf(call).empty()) return invalidToken();
        const auto phones = split(call.param("phonestr"), ':');
        const auto names = split(call.param("namestr"), ':');
        if (phones.empty() || phones.size() != names.size()) return envelope(err::kBadRequest, "参数错误");
        // The reply speaks for the whole list (the client marks every contact of it invited),
        // so one number that is no mobile number refuses the list, naming its contact.
        for (std::size_t i = 0; i < phones.size(); ++i)
            if (!isMobileNumber(phones[i])) return envelope(err::kBadRequest, "手机号码错误：" + names[i]);
        return envelope();
    }};

    table["p_recommend"] = {Base::Api, Verb::Post, [](Call& call) {
        if (passengerOf(call).empty()) return invalidToken();
        if (!isMobileNumber(call.param("phone"))) return envelope(err::kBadRequest, "手机号码错误");
        return envelope();
    }};
}

}  // namespace tuka::dev

#include <string_view>
#include <vector>

#include "Operations.h"
#include "Passenger.h"

namespace tuka::dev {

namespace {

constexpr const char* kActivityId = "1001";
constexpr const char* kActivityPage = "http://www.tukadache.com/activity/1001";
constexpr const char* kActivityPicture = "http://www.tukadache.com/activity/1001/banner.png";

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

// Eleven digits.
bool isPhoneNumber(const std::string& text) {
    if (text.size() != 11) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void addSharingOperations(OperationTable& table) {
    // What the waiting pages offer to share.
    table["p_snsconfig"] = {Base::Api, Verb::Get, [](Call&) {
        nlohmann::json reply = envelope();
        reply["title"] = "我在用途卡打车";
        reply["detail"] = "说一声就能叫到出租车，你也试试！";
        reply["pic_url"] = kActivityPicture;
        reply["icon_type"] = 0;
        reply["redirect"] = kActivityPage;
        reply["icon_name"] = "告诉朋友";
        reply["activity_title"] = "途卡活动";
        reply["activityid"] = kActivityId;
        return reply;
    }};

    // The side menu's banner: code 1 shows it.
    table["p_activityinfo"] = {Base::Api, Verb::Get, [](Call&) {
        nlohmann::json reply = envelope();
        reply["code"] = 1;
        reply["redirect"] = kActivityPage;
        reply["pic_url"] = kActivityPicture;
        reply["activity_title"] = "途卡活动";
        return reply;
    }};

    table["p_lotteryshare"] = {Base::Api, Verb::Get, [](Call& call) {
        const std::string grade = call.param("grade");
        nlohmann::json reply = envelope();
        reply["title"] = "途卡抽奖";
        reply["content"] =
            grade.empty() ? std::string("我参加了途卡抽奖活动") : "我在途卡抽奖中了" + grade + "等奖";
        reply["pic"] = kActivityPicture;
        reply["url"] = kActivityPage;
        reply["weixin_pic"] = kActivityPicture;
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
        for (const std::string& phone : phones)
            if (!isPhoneNumber(phone)) return envelope(err::kBadRequest, "手机号码错误");
        return envelope();
    }};

    table["p_recommend"] = {Base::Api, Verb::Post, [](Call& call) {
        if (passengerOf(call).empty()) return invalidToken();
        if (!isPhoneNumber(call.param("phone"))) return envelope(err::kBadRequest, "手机号码错误");
        return envelope();
    }};
}

}  // namespace tuka::dev

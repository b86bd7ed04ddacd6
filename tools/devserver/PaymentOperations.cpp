#include <ctime>

#include "Operations.h"
#include "Passenger.h"

namespace tuka::dev {

namespace {

// The refusals a plan may choose for the pay parameters, with the server's words.
std::string paramsRefusal(int code) {
    switch (code) {
    case err::kAlreadyPaid: return "订单已支付";
    case err::kBadAmount: return "支付金额有误，请重新输入";
    case 1016: return "订单支付中，请稍后查询支付结果";
    case 1017: return "支付通道繁忙，请稍后再试";
    case 1018: return "支付结果确认中，请刷新支付结果";
    default: return "系统忙碌中，请稍后再试";
    }
}

Order* orderOfPrepayId(World& world, const std::string& prepayId) {
    if (prepayId.empty()) return nullptr;
    for (auto& [oid, order] : world.orders)
        if (order.prepayId == prepayId) return &order;
    return nullptr;
}

}  // namespace

void addPaymentOperations(OperationTable& table) {
    // The parameters of a chat-app payment of a ride (amounts in fen). Paying itself happens in
    // the chat app (or the desktop's pay dialog), whose service says so through "chatapp/paid".
    table["wxPay/genPayParams"] = {Base::Pay, Verb::Post, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call, "out_trade_no");
        if (own.refusal) return *own.refusal;
        Order* order = own.order;
        const PayPlan plan = call.world.planOf(*order).pay;
        if (order->paid) return envelope(err::kAlreadyPaid, paramsRefusal(err::kAlreadyPaid));
        if (order->status != Order::kAboard) return envelope(err::kOrderState, "上车后才能支付");
        const auto total = intParam(call, "total_fee", call.world.planOf(*order).fare);
        const auto discount = intParam(call, "discount_fee", 0);
        // A coupon may cover more than is paid: 1 fen paid and the rest discounted.
        if (!total || *total <= 0 || !discount || *discount < 0 || *discount > 10000000)
            return envelope(err::kBadAmount, "支付金额有误");
        if (plan.paramsErrno != 0) {
            if (plan.paramsErrno == err::kAlreadyPaid) {
                order->paid = true;
                order->totalFee = *total;
                order->discountFee = *discount;
            }
            return envelope(plan.paramsErrno, paramsRefusal(plan.paramsErrno));
        }
        order->payRequested = true;
        order->payQueries = 0;
        order->payAnswer.clear();
        order->totalFee = *total;
        order->discountFee = *discount;
        order->couponId = call.param("coupon_id");
        order->prepayId = "wx" + order->oid + std::to_string(order->totalFee);
        nlohmann::json reply = envelope();
        reply.update({{"appkey", "devserver-pay-key"},
                      {"prepayid", order->prepayId},
                      {"noncestr", sha1Hex(order->oid + ":" + std::to_string(order->totalFee)).substr(0, 16)},
                      {"timestamp", std::to_string(std::time(nullptr))},
                      {"partnerid", "1900000109"},
                      {"show_prompt", plan.prompt ? 1 : 0},
                      {"pay_order_title", paidTitle(order->totalFee, order->discountFee)},
                      {"pay_order_subtitle", paidSubtitle(order->totalFee, order->discountFee)}});
        if (plan.prompt) {
            reply["prompt_title"] = "支付提示";
            reply["prompt_subtitle"] = "微信支付立减" + std::to_string(order->discountFee / 100) + "元，请在微信中完成支付";
        }
        if (plan.share) {
            if (nlohmann::json share = call.world.shareOf(*order); !share.is_null()) reply["share"] = share;
        }
        return reply;
    }};

    // 1 paid, 0 no result yet, -1 to -3 failed, -1 also an order the server does not know. The
    // first `pending` queries after the parameters know nothing yet.
    table["wxPay/getpayresult"] = {Base::Pay, Verb::Post, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        nlohmann::json reply = envelope();
        Order* order = ownOrder(call, phone, "orderid");
        if (!order) {
            reply.update({{"trade_stat", -1}, {"pay_info", "订单不存在"}});
            return reply;
        }
        const PayPlan plan = call.world.planOf(*order).pay;
        int stat = order->paid ? 1 : 0;
        std::string info;
        if (!order->paid && order->payRequested && ++order->payQueries > plan.pending) {
            const bool payerSaysPaid = call.param("is_payed") == "1" || order->payAnswer == "paid";
            if (plan.outcome == "failed" && order->payAnswer != "cancelled") {
                stat = plan.failStat;
                info = "支付失败，请重新支付";
            } else if (plan.outcome == "paid" && payerSaysPaid && order->payAnswer != "cancelled") {
                order->paid = true;
                stat = 1;
            }
        }
        reply.update({{"total_fee", order->totalFee > 0 ? order->totalFee : call.world.planOf(*order).fare},
                      {"cost", order->totalFee - order->discountFee},
                      {"trade_stat", stat}});
        if (stat == 0) info = order->payAnswer == "cancelled" ? "支付已取消" : "暂未收到支付结果";
        if (!info.empty()) reply["pay_info"] = info;
        return reply;
    }};

    // The chat app's payment service (its stand-in, the desktop's pay dialog) tells the operator
    // that the person paid or gave up; it signs nothing of the client's.
    table["chatapp/paid"] = {Base::Outside, Verb::Post, [](Call& call) {
        const std::string result = call.param("result");
        if (result != "paid" && result != "cancelled") return envelope(err::kBadRequest, "参数错误");
        Order* order = orderOfPrepayId(call.world, call.param("prepayid"));
        if (!order) return envelope(err::kNoSuchOrder, "支付单不存在");
        if (order->paid) return envelope(err::kAlreadyPaid, paramsRefusal(err::kAlreadyPaid));
        order->payAnswer = result;
        return envelope();
    }};
}

}  // namespace tuka::dev

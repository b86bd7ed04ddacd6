#include <ctime>

#include "Operations.h"
#include "Passenger.h"

namespace tuka::dev {

void addPaymentOperations(OperationTable& table) {
    // The parameters of a chat-app payment of a ride (amounts in fen). Paying itself happens in
    // the chat app; the client then says so in "is_payed" of the result query.
    table["wxPay/genPayParams"] = {Base::Pay, Verb::Post, [](Call& call) {
        const OwnOrder own = passengerAndOwnOrder(call, "out_trade_no");
        if (own.refusal) return *own.refusal;
        Order* order = own.order;
        if (order->paid) return envelope(err::kAlreadyPaid, "订单已支付");
        if (order->status != Order::kAboard) return envelope(err::kOrderState, "上车后才能支付");
        const auto total = intParam(call, "total_fee");
        const auto discount = intParam(call, "discount_fee", 0);
        if (!total || *total <= 0 || !discount || *discount < 0 || *discount > *total)
            return envelope(err::kBadAmount, "支付金额有误");
        order->payRequested = true;
        order->totalFee = *total;
        order->discountFee = *discount;
        order->couponId = call.param("coupon_id");
        nlohmann::json reply = envelope();
        reply.update({{"appkey", "devserver-pay-key"},
                      {"prepayid", "wx" + order->oid + std::to_string(order->totalFee)},
                      {"noncestr", sha1Hex(order->oid + ":" + std::to_string(order->totalFee)).substr(0, 16)},
                      {"timestamp", std::to_string(std::time(nullptr))},
                      {"partnerid", "1900000109"},
                      {"show_prompt", 0},
                      {"pay_order_title", "支付车费"},
                      {"pay_order_subtitle", "订单 " + order->oid}});
        return reply;
    }};

    // 1 paid, 0 no result yet, -1 an order the server does not know.
    table["wxPay/getpayresult"] = {Base::Pay, Verb::Post, [](Call& call) {
        const std::string phone = passengerOf(call);
        if (phone.empty()) return invalidToken();
        nlohmann::json reply = envelope();
        Order* order = ownOrder(call, phone, "orderid");
        if (!order) {
            reply.update({{"trade_stat", -1}, {"pay_info", "订单不存在"}});
            return reply;
        }
        if (order->payRequested && call.param("is_payed") == "1") order->paid = true;
        reply.update({{"total_fee", order->totalFee},
                      {"cost", order->totalFee - order->discountFee},
                      {"trade_stat", order->paid ? 1 : 0}});
        if (!order->paid) reply["pay_info"] = "暂未收到支付结果";
        return reply;
    }};
}

}  // namespace tuka::dev

// The two payment operations, on the payment server's base address.
#include "Classes/Model/RequestModel/TKPayModel.h"
#include "Classes/Model/RequestModel/TKPayResultModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"

// The amounts are the caller's texts, passed on unchanged.
void TKApiAccess::genPayParamsWithOid(const Text& oid, const Text& totalFee, const Text& discount,
                                      const Text& couponId) {
    // Posts "wxPay/genPayParams" on payBase, not on the operator's base. The phone number comes
    // from the shared state, and the reply is parsed into a TKPayModel.
    plat::Value params = plat::Value::object();
    safeSetValue(params, oid, "out_trade_no");
    safeSetValue(params, totalFee, "total_fee");
    safeSetValue(params, TKSharedState::current()->phoneNumber(), "phone");
    safeSetValue(params, discount, "discount_fee");
    safeSetValue(params, couponId, "coupon_id");
    startRequest(postDataWithPost(params, TKApiSettings::payBase(), "wxPay/genPayParams"),
                 TKApiRequestType::kPayParams, [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKPayModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessPayModel(self, model);
                 });
}

void TKApiAccess::getPayResultWithOid(const Text& oid, bool payDone) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, oid, "orderid");
    // type is always "1", and the position is always added, as 0,0 before the first fix.
    params["type"] = "1";
    tkapi::setPosition(params);
    // The caller's payment outcome: true sends "1" and false sends "0".
    params["is_payed"] = payDone ? "1" : "0";
    startRequest(postDataWithPost(params, TKApiSettings::payBase(), "wxPay/getpayresult"),
                 TKApiRequestType::kPayResult, [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKPayResultModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessPayResult(self, model);
                 });
}

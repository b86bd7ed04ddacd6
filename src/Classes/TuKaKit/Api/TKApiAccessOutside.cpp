// The two outside map services: plain requests, with none of the operator's common parameters,
// no signature and no settings of their own.
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/RequestModel/TKTecentLocationListModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"

using tkapi::coordinateText;

// Builds a GET URL on navTimeBase with each point written as "lng,lat": start latitude 30.5 and
// longitude 114.3 give "start=114.300000,30.500000". The reply goes through
// parseDataFromNavTimeJson to tkApiAccessOrderStatusPosModel.
void TKApiAccess::getTencentNavTimeByStart(TKCoordinate start, TKCoordinate dest) {
    // Points are written longitude first.
    const std::string url = TKApiSettings::navTimeBase() + "/?qt=navtime&s=3&fm=0&start=" +
                            coordinateText(start.longitude) + "," + coordinateText(start.latitude) +
                            "&dest=" + coordinateText(dest.longitude) + "," + coordinateText(dest.latitude) +
                            "&cond=3";
    plat::HttpRequestPtr request = plat::HttpRequest::create(url);
    request->setMethod("GET");
    startRequest(request, TKApiRequestType::kNavTime, [](TKApiAccess& self, const plat::Value& reply) {
        auto model = TKOrderStatusPosModel::parseDataFromNavTimeJson(reply);
        if (auto delegate = self.delegate().lock()) delegate->tkApiAccessOrderStatusPosModel(self, model);
    });
}

void TKApiAccess::getTencentLoc(TKCoordinate position) {
    // The JSON body is assembled by hand. Only the two coordinates vary, in the "%f" form, and the
    // other fields are fixed.
    const std::string body = R"({"version":"0.3.2","address":4,"source":101,"location":{"latitude":)" +
                             coordinateText(position.latitude) + R"(,"longitude":)" +
                             coordinateText(position.longitude) + "}}";
    plat::HttpRequestPtr request = plat::HttpRequest::create(TKApiSettings::locationUrl());
    // The body is sent as UTF-8 JSON to locationUrl. The parsed list goes to
    // tkApiAccessTecentLocationListModel.
    request->setPostBody(plat::Data(body.begin(), body.end()), "application/json; charset=utf-8");
    startRequest(request, TKApiRequestType::kTencentLoc, [](TKApiAccess& self, const plat::Value& reply) {
        auto model = TKTecentLocationListModel::parseDataFromJson(reply);
        if (auto delegate = self.delegate().lock()) delegate->tkApiAccessTecentLocationListModel(self, model);
    });
}

#include "app/installServices.h"

#include <memory>
#include <string>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiLogUploader.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/Api/TKTokenLink.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"
#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "Classes/TuKaKit/CoreKit/UncaughtExceptionHelper.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "app/TKReplayAudioPlayer.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/PageProcess.h"

#define TK_LOG_RECORD(text, type, save) \
    OVLoger::GetInstance()->addLog((text), __FILE__, __func__, __LINE__, (type), (save))

namespace {

// The chat app's payment service tells the operator what the person did in it; the stand-in does
// so only where TUKA_CHATAPP_NOTICE_URL points (the dev server), never to the operator's own
// servers, which hear it from the chat app itself.
void tellPaymentServer(const std::string& prepayId, bool paid) {
    const std::string url = plat::Settings::current()->chatAppNoticeUrl;
    if (url.empty()) return;
    auto request = plat::HttpRequest::create(url);
    request->addPostValue("prepayid", prepayId);
    request->addPostValue("result", paid ? "paid" : "cancelled");
    request->setTimeout(TKApiSettings::requestTimeout());
    request->setFailedBlock([](const plat::HttpRequestPtr& r) {
        TK_LOG_RECORD("the payment server did not learn of a payment: " + r->error().message, 2, true);
    });
    request->startAsynchronous();
}

}  // namespace

void installServices() {
    // 1. The core kit reads the shared state and sends its log uploads through the server
    //    client; both are made on first use.
    TKSharedState::provide([] { return std::shared_ptr<TKSharedState>(TKGlobalSetting::sharedInstance()); });
    TKLogUploader::provide([](TKLogUploader::Finished finished) -> std::shared_ptr<TKLogUploader> {
        return TKApiLogUploader::create(std::move(finished));
    });

    // 2. The position, read below the location service; a crash stops the updates of a
    //    location service already running (it makes none).
    TKLocationSource::provide([] { return std::shared_ptr<TKLocationSource>(LocationService::sharedInstance()); });
    UncaughtExceptionHelper::setLocationStopper([] {
        if (auto service = plat::Singleton<LocationService>::existing()) service->stopAllLocationChange();
    });

    // 3. The server client: its network-error watch on every finished request, and the driver
    //    models' photo link.
    TKApiAccess::resetServerReach();
    plat::HttpClient::shared().setFinishingHook(&TKApiAccess::networkErrorHook);
    TKDriverModel::setPhotoURLBuilder(&TKApiAccess::getDriverPhotoURL);

    // 4. Sounds: the common views' interface sounds play through the audio manager once the
    //    launch has made it (silent before); the map's replay of a driver's voice.
    TKSoundHook::setPlayer([](const std::string& name) {
        if (auto manager = plat::Singleton<AudioManager>::existing()) manager->startPlayAudioFile(name);
    });
    TKReplayAudioPlayer::install();

    // 5. The map facade's alert for a refused GPS.
    TKMapViewManager::setShowGPSErrorHook([] { TKAlertView::showGPSError(); });

    // 6. A payment made in the chat app is told as its service would tell the operator.
    plat::ChatApp::shared().setPaymentMadeHook(tellPaymentServer);

    // 7. Pages of the hosts the passenger's token is added for run in a page process of their
    //    own, never beside another host's page.
    plat::PageProcess::shared()->setOperatorHosts(&TKTokenLink::isAllowedHost);
}

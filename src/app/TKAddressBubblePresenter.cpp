/*
 * Acts as the current-address service's delegate: it reports the shared map manager's common state
 * and, when asked, finds the view for the user-location annotation and shows a bubble over it.
 */
#include "app/TKAddressBubblePresenter.h"

#include "Classes/TuKaKit/LocationMapService/BubbleParam.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "platform/foundation/Services.h"

std::shared_ptr<TKAddressBubblePresenter> TKAddressBubblePresenter::create() {
    return std::make_shared<TKAddressBubblePresenter>(Passkey{});
}

void TKAddressBubblePresenter::install() {
    // The presenter handed to the service comes from plat::Singleton, with create as its factory.
    TKCurrentAddressService::sharedInstance()->setDelegate(plat::Singleton<TKAddressBubblePresenter>::instance(&create));
}

TKMapState TKAddressBubblePresenter::currentAddressMapState() {
    return TKMapViewManager::sharedInstance()->commonState();
}

void TKAddressBubblePresenter::currentAddressShowBubble(bool launchTiming) {
    auto manager = TKMapViewManager::sharedInstance();
    plat::AnnotationViewPtr view;
    if (manager->hasMapView() && manager->userAnnotation())
        view = manager->mapView()->viewForAnnotation(manager->userAnnotation());
    // The view is selected and the bubble marked as popped only on the first driver update. Any
    // other call that finds a view still shows the bubble, and launchTiming alone decides whether
    // the load time may be saved.
    if (view && manager->isFirstUpdatedDriver()) {
        manager->setIsPopedLocationBubble(true);
        view->setSelected(true);
    }
    if (view) manager->showBubbleWith(BubbleParam::bubbleWithView(view, false));
    if (launchTiming) manager->saveLoadTimeMaybe();
}

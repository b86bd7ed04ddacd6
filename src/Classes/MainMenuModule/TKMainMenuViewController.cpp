#include "Classes/MainMenuModule/TKMainMenuViewController.h"

#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"

std::shared_ptr<TKMainMenuViewController> TKMainMenuViewController::create() {
    auto page = std::make_shared<TKMainMenuViewController>(Passkey{});
    TKMapViewManager::sharedInstance()->setDelegate(page);
    return page;
}

TKMainMenuViewController::~TKMainMenuViewController() {
    // Only its own registration: a newer home page may have taken the place.
    auto manager = TKMapViewManager::sharedInstance();
    if (manager->delegate().expired()) manager->setDelegate({});
}

// The address picker and the driver's page come with the ordering screens.
void TKMainMenuViewController::modifyAddressClicked() {}
void TKMainMenuViewController::modifyRecordTextClicked() {}
void TKMainMenuViewController::pushDriverPage(const std::string&) {}

// The current address of the passenger, asked of the server by the current-address service,
// which keeps one request in flight and owns the retries.
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"

void TKMapViewManager::currentAddress() { TKCurrentAddressService::sharedInstance()->currentAddress(); }

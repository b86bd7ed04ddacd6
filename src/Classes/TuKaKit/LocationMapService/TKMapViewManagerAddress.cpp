// The current address of the passenger, asked of the server. The request comes with the
// reverse geocoding of the position; until then asking does nothing.
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"

void TKMapViewManager::currentAddress() {}

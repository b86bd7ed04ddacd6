#pragma once
// What the map asks of the home page: the passenger tapped the address bubble, the
// start-and-destination bubble of a text order, or a taxi's card.
#include <string>

class TKModifyCurrentAddressDelegate {
public:
    virtual ~TKModifyCurrentAddressDelegate() = default;
    virtual void modifyAddressClicked() = 0;
    virtual void modifyRecordTextClicked() = 0;
    virtual void pushDriverPage(const std::string& driverId) = 0;
};

#pragma once
// What the order-flow pages ask of the home container, sent through the page stack's delegate.
// Every request is optional: each answers true when the delegate took it, and the default
// bodies answer false (the delegate does not answer it).
#include <string>

#include "Classes/TuKaKit/DataCenter/TKOrderType.h"

class TKOrderViewController;

class TKOrderViewControllerDelegate {
public:
    virtual ~TKOrderViewControllerDelegate() = default;

    // Open or close the side menu.
    virtual bool orderViewControllerRevealSidebar(TKOrderViewController&) { return false; }
    // Switch to the order history.
    virtual bool orderViewControllerSwitchToMyOrder(TKOrderViewController&) { return false; }
    // Tell the server the passenger is aboard for this order.
    virtual bool orderViewControllerWithOid(TKOrderViewController&, const std::string& /*oid*/) { return false; }
    // Refresh the server configuration if it is stale.
    virtual bool orderViewControllerGetConfigData(TKOrderViewController&) { return false; }
    virtual bool orderViewControllerShowAppComment(TKOrderViewController&) { return false; }
    virtual bool orderViewControllerSetupCommonAddress(TKOrderViewController&) { return false; }
    // A real-time order / a reservation now waits for drivers' responses.
    virtual bool orderViewControllerWaitResponse(TKOrderViewController&, TKOrderType /*orderType*/) { return false; }
    virtual bool orderViewControllerPreWaitResponse(TKOrderViewController&) { return false; }
    // Show the message in an alert box.
    virtual bool orderViewControllerShowMsg(TKOrderViewController&, const std::string& /*msg*/) { return false; }
};

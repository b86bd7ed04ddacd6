#pragma once
// "常用地址": the passenger's home and company addresses. A row opens the address picker over
// the whole navigation container; a pick is stored at once (shared state and user defaults),
// geocoded through the server's place search when it lacks a coordinate, and saved on the
// server. Pushed from the settings, or presented modally in its own navigation container,
// where the back button dismisses the container. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/MoreModules/View/TKPOIViewDelegate.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "Classes/TuKaKit/LocationMapService/TKGeocode.h"
#include "Classes/TuKaKit/LocationMapService/TKGeocodeDelegate.h"

class TKCommonAddressViewController : public TKPushedMoreBaseViewController,
                                      public TKPOIViewDelegate,
                                      public TKGeocodeDelegate,
                                      public TKApiAccessDelegate,
                                      public TKAlertViewDelegate {
public:
    static constexpr float kHeaderHeight = 18;
    static constexpr float kRowHeight = 50;
    static constexpr double kPickerTransition = 0.4;

    // init
    static std::shared_ptr<TKCommonAddressViewController> create();
    explicit TKCommonAddressViewController(Passkey key) : TKPushedMoreBaseViewController(key) {}
    ~TKCommonAddressViewController() override;
    const char* className() const override { return "TKCommonAddressViewController"; }

    void viewDidLoad() override;
    // Alone on its navigation stack (presented modally) it dismisses the container.
    void backClicked(plat::Control& sender) override;

    // Uploads one common address of picker type 3 (home) or 4 (company); nothing while the
    // coordinate is still to be geocoded (source).
    void restCommonDisplayName(const std::optional<std::string>& displayName, const std::optional<std::string>& addr,
                               int coType, const std::optional<std::string>& uid,
                               const std::optional<std::string>& cityID, int type, TKCoordinate coor, bool source);
    void hidePoiview();

    // ---- table ----
    int numberOfSectionsInTableView(plat::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int) override { return 2; }
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath&) override { return kRowHeight; }
    std::optional<float> tableViewHeightForHeader(plat::TableView&, int) override { return kHeaderHeight; }
    void tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) override;

    // ---- TKPOIViewDelegate ----
    void poiCancel(TKPOIView& view) override;
    void poiView(TKPOIView& view, const std::shared_ptr<TKAddrRecommendModel>& model, std::int32_t type) override;

    // ---- TKGeocodeDelegate ----
    void geocodeSuccessWithSearch(TKGeocode& search, const std::optional<std::string>& key, TKCoordinate coor) override;
    void geocodeFailedWithSearch(TKGeocode& search, const std::optional<std::string>& key) override;

    // ---- TKApiAccessDelegate ----
    void tkApiAccessGetAddrListModel(TKApiAccess& access, const std::shared_ptr<TKAddressListModel>& model) override;
    void tkApiAccessEditAddrModel(TKApiAccess& access, const std::shared_ptr<TKEditAddrModel>& model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // ---- TKAlertViewDelegate ----
    std::optional<bool> alertViewClickedIndex(int index) override;

    // ---- state ----
    const std::shared_ptr<TKPOIView>& poiView() const { return poiView_; }
    const std::shared_ptr<TKApiAccess>& api() const { return api_; }
    const std::shared_ptr<TKGeocode>& mapSearch() const { return mapSearch_; }
    bool showDialog() const { return showDialog_; }

protected:
    void didBeginLeaving() override;

private:
    std::shared_ptr<TKCommonAddressViewController> self();
    void showPoiview();
    // The saved address whose text is the key, or null.
    static std::shared_ptr<TKAddressModel> addressWithAddr(const std::optional<std::string>& key);
    void upload(const TKAddressModel& address);
    void showError(const std::shared_ptr<TKRequestModel>& model);

    std::shared_ptr<TKPOIView> poiView_;
    std::shared_ptr<TKApiAccess> api_;
    std::shared_ptr<TKGeocode> mapSearch_;
    bool showDialog_ = false;
};

#pragma once
// The reservation form: the departure-time button, an address box with the city button and
// the start and destination buttons, and the tip panel whose send button submits the form.
// It owns the departure and city pickers (sliding up from its bottom edge, at most one shown),
// the address picker for start (type 0) and destination (type 1), and a geocoder for each end
// whose pick came without coordinates. The departure and the coordinates go straight into the
// shared reservation; the rest goes to the delegate on send. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/MoreModules/View/TKPOIViewDelegate.h"
#include "Classes/OrderTaxiModules/View/TKCityPickerView.h"
#include "Classes/OrderTaxiModules/View/TKDatePickerView.h"
#include "Classes/OrderTaxiModules/View/TKStartEndButton.h"
#include "Classes/OrderTaxiModules/View/TKTipView.h"
#include "Classes/TuKaKit/CommonView/TKCustomColorButton.h"
#include "Classes/TuKaKit/LocationMapService/TKGeocode.h"
#include "Classes/TuKaKit/LocationMapService/TKGeocodeDelegate.h"
#include "platform/ui/ImageView.h"

class TKReservationViewDelegate {
public:
    virtual ~TKReservationViewDelegate() = default;
    // The form's send. Texts of a start or destination not chosen are absent, their
    // coordinate types 0; dateTimeCon is the departure as a day word and a clock time.
    virtual void preDateTime(const std::optional<std::string>& /*dateTime*/, std::int32_t /*city*/,
                             const std::optional<std::string>& /*from*/,
                             const std::optional<std::string>& /*fromAddress*/,
                             const std::optional<std::string>& /*fUid*/, std::int32_t /*fCoType*/,
                             const std::optional<std::string>& /*to*/, const std::optional<std::string>& /*toAddress*/,
                             const std::optional<std::string>& /*tUid*/, std::int32_t /*tCoType*/,
                             std::int32_t /*tip*/, const std::optional<std::string>& /*dateTimeCon*/,
                             const std::optional<std::string>& /*cityName*/) {}
};

class TKReservationView : public plat::View,
                          public TKTipViewDelegate,
                          public TKCityPickerDelegate,
                          public TKDatePickerDelegate,
                          public TKPOIViewDelegate,
                          public TKGeocodeDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kSetCityTitle = "设置城市";
    static constexpr const char* kStartPlaceholder = "从哪里出发";
    static constexpr const char* kEndPlaceholder = "到哪里去";
    static constexpr float kCityPickerHeight = 260;
    static constexpr float kDatePickerHeight = 184;
    static constexpr double kPickerDuration = 0.2;
    static constexpr double kPOIDuration = 0.4;

    // initWithFrame:
    static std::shared_ptr<TKReservationView> create(const plat::Rect& frame);
    TKReservationView(Passkey, const plat::Rect& frame);
    ~TKReservationView() override;
    const char* className() const override { return "TKReservationView"; }

    std::weak_ptr<TKReservationViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKReservationViewDelegate> d) { delegate_ = std::move(d); }

    // The day word of a departure ("今天", "明天", "后天") as of now, a space and its clock time
    // "H:mm:00"; a departure on another day names its date instead. Absent for a text that is
    // not a date-time.
    static std::optional<std::string> preOrderApiFormat(const std::optional<std::string>& dateTime);

    // ---- actions ----
    void timeButtonClicked();
    void cityButtonClicked();
    void showMyAddress(int tag);
    void hideAllPick();
    void setBtnCityTitle(const std::optional<std::string>& title);
    void setTitle(const std::optional<std::string>& text, TKStartEndButton& button, bool finishSetup);
    bool isCityPickerShown() const;
    bool isDatePickerShown() const;

    // ---- delegate roles ----
    void tipViewSenderClicked(TKTipView&, int index) override;
    void cityPickerViewCancel(TKCityPickerView&) override;
    void cityPickerView(TKCityPickerView&, const std::shared_ptr<TKCityModel>& city) override;
    void datePickerViewCancel(TKDatePickerView&) override;
    void datePickerView(TKDatePickerView&, const std::optional<std::string>& dateTime, int dateIndex) override;
    void poiCancel(TKPOIView&) override { closePOI(); }
    void poiView(TKPOIView&, const std::shared_ptr<TKAddrRecommendModel>& model, std::int32_t type) override;
    void geocodeSuccessWithSearch(TKGeocode& geocode, const std::optional<std::string>& key,
                                  TKCoordinate coor) override;
    void geocodeFailedWithSearch(TKGeocode& geocode, const std::optional<std::string>& key) override;

    // ---- fields ----
    const std::shared_ptr<TKCustomColorButton>& btnTime() const { return btnTime_; }
    const std::shared_ptr<plat::ImageView>& imgAddr() const { return imgAddr_; }
    const std::shared_ptr<TKStartEndButton>& btnStart() const { return btnStart_; }
    const std::shared_ptr<TKStartEndButton>& btnEnd() const { return btnEnd_; }
    const std::shared_ptr<TKCityPickerView>& cityPicker() const { return cityPicker_; }
    const std::shared_ptr<TKCustomColorButton>& btnCity() const { return btnCity_; }
    const std::shared_ptr<TKDatePickerView>& datePicker() const { return datePicker_; }
    std::int32_t cityIdx() const { return cityIdx_; }
    int tag_from_to() const { return tagFromTo_; }
    const std::shared_ptr<TKTipView>& tipView() const { return tipView_; }
    const std::shared_ptr<TKPOIView>& poiView() const { return poiView_; }
    const std::optional<std::string>& cityName() const { return cityName_; }
    const std::optional<std::string>& reservationCurrentCity() const { return reservationCurrentCity_; }
    const std::shared_ptr<TKAddrRecommendModel>& fromAddrRecommendModel() const { return fromAddrRecommendModel_; }
    const std::shared_ptr<TKAddrRecommendModel>& toAddrRecommendModel() const { return toAddrRecommendModel_; }
    const std::shared_ptr<TKCityModel>& cityModel() const { return cityModel_; }
    const std::optional<std::string>& dateTime() const { return dateTime_; }
    const std::optional<std::string>& dateTimePreOrderApiFormat() const { return dateTimePreOrderApiFormat_; }
    const std::shared_ptr<TKGeocode>& startGeocode() const { return startGeocode_; }
    const std::shared_ptr<TKGeocode>& endGeocode() const { return endGeocode_; }

private:
    std::shared_ptr<TKReservationView> self();
    void build();
    static bool isTallScreen();
    plat::Rect tipFrame() const;
    void toggleCityPicker();
    void toggleDatePicker();
    // The window's Escape key presses the shown picker's "取消"; none once both are down.
    void updateEscape();
    // Closes the address picker: a cross-dissolve to alpha 0, then out of its super view.
    void closePOI();
    void showLoading();
    void hideLoading();
    void pickedPlace(const std::shared_ptr<TKAddrRecommendModel>& model, bool start);

    std::shared_ptr<plat::ImageView> background_;
    std::shared_ptr<TKCustomColorButton> btnTime_;
    std::shared_ptr<plat::ImageView> imgAddr_;
    std::shared_ptr<TKStartEndButton> btnStart_, btnEnd_;
    std::shared_ptr<TKCityPickerView> cityPicker_;
    std::shared_ptr<TKCustomColorButton> btnCity_;
    std::shared_ptr<TKDatePickerView> datePicker_;
    std::int32_t cityIdx_ = 0;
    int tagFromTo_ = 0;
    std::weak_ptr<TKReservationViewDelegate> delegate_;
    std::shared_ptr<TKTipView> tipView_;
    std::shared_ptr<TKPOIView> poiView_;
    std::optional<std::string> cityName_;
    std::optional<std::string> reservationCurrentCity_;
    std::shared_ptr<TKAddrRecommendModel> fromAddrRecommendModel_, toAddrRecommendModel_;
    std::shared_ptr<TKCityModel> cityModel_;
    std::optional<std::string> dateTime_;
    std::optional<std::string> dateTimePreOrderApiFormat_;
    std::shared_ptr<TKGeocode> startGeocode_, endGeocode_;
    plat::ProgressHUDPtr loadingHUD_;
};

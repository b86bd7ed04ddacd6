#pragma once
// A typed place in a city turned into a coordinate through the server's place search: the
// first place of the reply, read in single precision. One delegate call per reply, naming the
// latest searched text. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/LocationMapService/TKGeocodeDelegate.h"

class TKGeocode : public TKApiAccessDelegate, public std::enable_shared_from_this<TKGeocode> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKGeocode> create();
    explicit TKGeocode(Passkey) {}
    // Clears the client's delegate, so that a late reply goes nowhere.
    ~TKGeocode() override;
    TKGeocode(const TKGeocode&) = delete;
    TKGeocode& operator=(const TKGeocode&) = delete;

    void geocodeWithKey(const std::optional<std::string>& key, const std::optional<std::string>& city);

    void tkApiAccessPlaceSearchModel(TKApiAccess& api, Ptr<TKAddrRecommendListModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& api, const std::optional<plat::HttpError>& error,
                                          int type) override;

    const std::optional<std::string>& searchKey() const { return searchKey_; }
    void setSearchKey(std::optional<std::string> key) { searchKey_ = std::move(key); }
    std::weak_ptr<TKGeocodeDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKGeocodeDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<TKApiAccess>& apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKApiAccess> api) { apiAccess_ = std::move(api); }

private:
    void reportFailure();

    std::optional<std::string> searchKey_;
    std::weak_ptr<TKGeocodeDelegate> delegate_;
    std::shared_ptr<TKApiAccess> apiAccess_;
};

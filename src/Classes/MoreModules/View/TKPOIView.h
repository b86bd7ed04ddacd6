#pragma once
// The full-screen address picker: a text field with a back and a search/confirm button over
// one table of four sections (search results, the server's suggestions or recommendations,
// the places around the own position, the addresses picked before in the city). The owner
// makes it, opens it for a picker type, shows it and takes it away; the picker never closes
// itself. A pick is kept in the city's address history, reported to the server and handed to
// the delegate. Main thread only.
//
// Picker types: 0 reservation start, 1 reservation destination, 2 destination of a text order,
// 3 home, 4 company, 5 correction of the own position, 6 correction of a recorded order's start.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/MoreModules/View/TKPOITableViewCell.h"
#include "Classes/MoreModules/View/TKPOIViewDelegate.h"
#include "Classes/MoreModules/View/TKPoiSearchEmptyView.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class TKPOIView : public plat::View,
                  public plat::TableViewDataSource,
                  public plat::TableViewDelegate,
                  public plat::TextFieldDelegate,
                  public TKApiAccessDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kCellIdentifier = "id_cell_POI";
    // Button states, kept as the button's tag.
    // Picker types.
    static constexpr int kTypeReservationStart = 0;
    static constexpr int kTypeReservationDestination = 1;
    static constexpr int kTypeDestination = 2;
    static constexpr int kTypeHome = 3;
    static constexpr int kTypeCompany = 4;
    static constexpr int kTypeOwnAddress = 5;
    static constexpr int kTypeRecordedStart = 6;
    static constexpr int kConfirmTypeSearch = 1;
    static constexpr int kConfirmTypeConfirm = 2;
    // Sections of the table.
    enum Section { kSectionResult = 0, kSectionSuggest = 1, kSectionReverseGeo = 2, kSectionHistory = 3 };

    // initWithFrame:
    static std::shared_ptr<TKPOIView> create(const plat::Rect& frame);
    TKPOIView(Passkey, const plat::Rect& frame);
    ~TKPOIView() override;
    const char* className() const override { return "TKPOIView"; }

    // ---- for the owners ----
    std::shared_ptr<TKCityModel> cityModel() const { return cityModel_; }
    void setCityModel(std::shared_ptr<TKCityModel> city) { cityModel_ = std::move(city); }
    std::weak_ptr<TKPOIViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKPOIViewDelegate> d) { delegate_ = std::move(d); }
    // Keeps the places around the own position, without the one chosen before.
    void saveReverseGeoCodingModel(const std::shared_ptr<TKReverseGeoCodingModel>& model);
    // Opens the picker for a type; the text is not used.
    void requestAddr(const std::optional<std::string>& text, std::int32_t qtype,
                     std::weak_ptr<TKPOIViewDelegate> delegate);
    // Opens the picker with a city, the owner's start and destination and the departure time
    // ("yyyy-MM-dd HH:mm:ss").
    void requestCityModel(std::shared_ptr<TKCityModel> city, std::shared_ptr<TKAddrRecommendModel> fromAddressModel,
                          std::shared_ptr<TKAddrRecommendModel> toAddrModel, std::optional<std::string> setupTime,
                          std::int32_t qtype, std::weak_ptr<TKPOIViewDelegate> delegate);
    void setPropertyWhenShowPOI(bool show);
    // Does once per process what a first opening would otherwise do while the person waits:
    // the picker's artwork, fonts and text layouts at the screen's scale and a row's cell, by
    // drawing a picker with one row off screen; and the saved history read on its worker (then
    // kept, as an opening keeps it). For an owner to call when its screen is idle after its
    // first frame; main thread only.
    static void warmUp();
    // Called when the show transition ends; nothing to do.
    void setStartInput() {}

    // ---- actions ----
    void setConfirmType(int type);
    // The button (sender) or the return key (no sender).
    void confirmInputKey(plat::Control* sender);
    void confirmButtonClicked(plat::Control& sender) { confirmInputKey(&sender); }
    void cancel();
    void textFieldTextDidChange();

    // ---- picks, history and the pick report ----
    void readHistory();
    void confirmCurrentInputContent();
    std::int32_t getOrderTypeForNotice() const;
    std::optional<std::string> getOrderCityID() const;
    std::optional<std::string> getRunTimeForNotice() const;
    std::int32_t getAddressTypeForNotice() const;

    // ---- table ----
    int numberOfSectionsInTableView(plat::TableView&) override { return 4; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForHeader(plat::TableView&, int section) override;
    std::optional<float> tableViewHeightForFooter(plat::TableView&, int) override { return 0.01f; }
    void tableViewDidSelectRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(plat::ScrollView&) override;

    // ---- text field ----
    bool textFieldShouldChangeCharacters(plat::TextField&, plat::Range range, const std::string& replacement) override;
    void textFieldDidBeginEditing(plat::TextField&) override { showResult_ = false; }
    bool textFieldShouldReturn(plat::TextField&) override;

    // ---- server replies ----
    void tkApiAccessPlaceSuggestionModelDate(TKApiAccess&, Ptr<TKAddrRecommendListModel> model,
                                             const std::optional<plat::Date>& date) override;
    void tkApiAccessPlaceSearchModel(TKApiAccess&, Ptr<TKAddrRecommendListModel> model) override;
    void tkApiAccessAddrRecommend(TKApiAccess&, Ptr<TKAddrRecommendListModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int type) override;

    // A replacement text holds at least one letter or digit (Chinese characters included).
    static bool hasLetterOrDigit(const std::string& text);

    // ---- state ----
    const std::shared_ptr<plat::TextField>& tfAddr() const { return tfAddr_; }
    const std::shared_ptr<plat::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<plat::Button>& confirmButton() const { return confirmButton_; }
    const std::shared_ptr<TKPoiSearchEmptyView>& poiSearchEmptyView() const { return poiSearchEmptyView_; }
    const std::shared_ptr<plat::ImageView>& guideImageView() const { return guideImageView_; }
    const std::shared_ptr<TKApiAccess>& api() const { return api_; }
    std::shared_ptr<TKAddrRecommendListModel> arrSuggest() const { return arrSuggest_; }
    std::shared_ptr<TKAddrRecommendListModel> arrHistory() const { return arrHistory_; }
    std::shared_ptr<TKAddrRecommendListModel> suggestionResultKeyList() const { return suggestionResultKeyList_; }
    std::shared_ptr<TKReverseGeoCodingModel> reverseGeoCodingModel() const { return reverseGeoCodingModel_; }
    std::optional<plat::Date> lastSuggesstionDate() const { return lastSuggesstionDate_; }
    std::int32_t apiAddressRecommendType() const { return apiAddressRecommendType_; }
    const std::optional<std::string>& searchText() const { return searchText_; }
    bool showResult() const { return showResult_; }
    bool isShowGuide() const { return isShowGuide_; }
    plat::Rect lastKeyBoardFrame() const { return lastKeyBoardFrame_; }

private:
    std::shared_ptr<TKPOIView> self();
    void build();
    void observe();
    void clearPOI();
    void setPlaceholderAndIcon();
    void applyGuideRule();
    void requestRecommend();
    void placeTableView();
    void removeProgressHUD();
    // Whether the search results take the table.
    bool resultsShown() const;
    bool showsHistory() const { return apiAddressRecommendType_ >= 0 && apiAddressRecommendType_ <= 4; }
    bool showsReverseGeo() const { return apiAddressRecommendType_ == 5 || apiAddressRecommendType_ == 6; }
    std::optional<std::string> cityName() const;
    std::optional<std::string> cityID() const;
    // Adds a picked place to the history and queues the file's write.
    void addToHistory(const std::shared_ptr<TKAddrRecommendModel>& model);
    struct LoadedHistory;
    // The history read on the worker becomes the list shown, after it the places picked before.
    void installHistory(LoadedHistory& loaded);
    // The size cap took the oldest entries out of the file: they leave the list too.
    void dropOldestHistory(std::size_t count);
    // Drops the history, letting go of its lists off the main thread.
    void retireHistory();
    void sendPickReport(const std::optional<std::string>& sourceType, const std::optional<std::string>& query,
                        const std::shared_ptr<TKAddrRecommendModel>& model, int selectId,
                        const std::optional<std::string>& isHand);

    std::weak_ptr<TKPOIViewDelegate> delegate_;
    std::shared_ptr<plat::TextField> tfAddr_;
    std::shared_ptr<plat::ImageView> fieldIcon_;
    std::shared_ptr<plat::TableView> tableView_;
    std::shared_ptr<plat::Button> confirmButton_;
    std::shared_ptr<TKPoiSearchEmptyView> poiSearchEmptyView_;
    std::shared_ptr<plat::ImageView> guideImageView_;
    std::shared_ptr<TKApiAccess> api_;
    std::shared_ptr<plat::ProgressHUD> progressHUD_;
    std::shared_ptr<TKAddrRecommendListModel> arrSuggest_, arrHistory_, suggestionResultKeyList_;
    // arrHistory_'s isEqual hashes, so that a pick finds a place again without a walk over
    // the list.
    std::unordered_multiset<std::size_t> historyKeys_;
    // arrHistory_ as the file will hold it, kept and touched on the history's worker only, so
    // that a pick hands over one entry and never the list.
    struct HistoryDraft;
    std::shared_ptr<HistoryDraft> historyDraft_;
    std::uint64_t historyOpening_ = 0;  // which opening's read and drops count
    std::shared_ptr<TKReverseGeoCodingModel> reverseGeoCodingModel_;
    std::shared_ptr<TKCityModel> cityModel_;
    std::shared_ptr<TKAddrRecommendModel> fromAddrRecommendModel_, toAddrRecommendModel_;
    std::optional<std::string> setupTime_;
    std::optional<std::string> searchText_;
    std::optional<plat::Date> lastSuggesstionDate_;
    plat::Rect lastKeyBoardFrame_;
    std::int32_t apiAddressRecommendType_ = 0;
    bool showResult_ = false;
    bool isShowGuide_ = false;
    std::vector<plat::ObserverToken> observers_;
};

#pragma once
// One reason row of the finish page: closed, a white rounded bar with an icon and the reason's
// title; open, the title bar in the reason's colour over a remark box. The row draws what the
// last setExpend asked for and reports touches on its title bar; which row is open is the
// page's business.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/FinishOrderModule/View/TKFinishDataModel.h"
#include "Classes/TuKaKit/CommonView/UIPlaceHolderTextView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class TKExpendDelegate {
public:
    virtual ~TKExpendDelegate() = default;
    virtual void titleClickedWithRowIndex(std::int32_t /*rowIndex*/) {}
};

class TKExpendTableViewCell : public plat::TableViewCell {
public:
    static constexpr const char* kRemarkPlaceholder = "有什么需要补充吗？(选填)";
    static constexpr float kClosedHeight = 35, kOpenHeight = 127, kRemarkHeight = 74;

    // initWithStyle:reuseIdentifier: the row closed in shape.
    static std::shared_ptr<TKExpendTableViewCell> create(const std::string& reuseIdentifier);
    TKExpendTableViewCell(Key key, const std::string& reuseIdentifier);
    ~TKExpendTableViewCell() override;
    const char* className() const override { return "TKExpendTableViewCell"; }

    // Open: the reason's colour, the highlighted icon and the remark box; closed: white, grey
    // title, the remark box flat and without the keyboard. The remark text stays either way.
    void setExpend(bool expend);
    void titleClicked();

    std::int32_t rowIndex() const { return rowIndex_; }
    void setRowIndex(std::int32_t v) { rowIndex_ = v; }
    std::weak_ptr<TKExpendDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKExpendDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<TKFinishDataModel>& model() const { return model_; }
    void setModel(std::shared_ptr<TKFinishDataModel> m) { model_ = std::move(m); }

    const plat::ViewPtr& bgView() const { return bgView_; }
    const plat::ViewPtr& titleView() const { return titleView_; }
    const std::shared_ptr<plat::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<plat::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<plat::Button>& titleButton() const { return titleButton_; }
    const std::shared_ptr<UIPlaceHolderTextView>& textView() const { return textView_; }

private:
    void build();
    void setRemarkHeight(float height);

    std::int32_t rowIndex_ = 0;
    std::weak_ptr<TKExpendDelegate> delegate_;
    std::shared_ptr<TKFinishDataModel> model_;
    plat::ViewPtr bgView_;
    plat::ViewPtr titleView_;
    std::shared_ptr<plat::ImageView> iconImageView_;
    std::shared_ptr<plat::Label> titleLabel_;
    std::shared_ptr<plat::Button> titleButton_;
    std::shared_ptr<UIPlaceHolderTextView> textView_;
};

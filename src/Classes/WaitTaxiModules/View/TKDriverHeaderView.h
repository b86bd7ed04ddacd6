#pragma once
// The driver page's header: the photo in a white frame, the name, company and licence, the
// star score and the two figures (orders taken, rank).
#include <memory>

#include "Classes/WaitTaxiModules/View/TKDriverHeaderCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKDriverDetailModel;

class TKDriverHeaderView : public plat::View {
public:
    static std::shared_ptr<TKDriverHeaderView> create(const plat::Rect& frame);
    TKDriverHeaderView(Key key, const plat::Rect& frame);
    const char* className() const override { return "TKDriverHeaderView"; }

    // A missing reply shows empty texts.
    void loadUIWithDriverModel(const std::shared_ptr<TKDriverDetailModel>& model);

    const std::shared_ptr<plat::ImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<plat::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<plat::Label>& detailLabel() const { return detailLabel_; }
    // The clipping view of the yellow stars; its width is the score.
    const plat::ViewPtr& starImageView() const { return starImageView_; }
    const std::shared_ptr<TKDriverHeaderCell>& orderCell() const { return orderCell_; }
    const std::shared_ptr<TKDriverHeaderCell>& rankCell() const { return rankCell_; }

private:
    void build();

    std::shared_ptr<plat::ImageView> avatarImageView_;
    std::shared_ptr<plat::Label> nameLabel_;
    std::shared_ptr<plat::Label> detailLabel_;
    plat::ViewPtr starImageView_;
    std::shared_ptr<TKDriverHeaderCell> orderCell_;
    std::shared_ptr<TKDriverHeaderCell> rankCell_;
};

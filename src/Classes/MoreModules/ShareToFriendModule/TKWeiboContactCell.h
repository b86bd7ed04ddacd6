#pragma once
// A row of a friend list: avatar, name, and at the right end a check box whose mark shows the
// share state (1 none, 2 chosen, 3 already invited). Row 0 also has a line along its top.
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class TKWeiboContactCell : public plat::TableViewCell {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr int kShareNone = 1;
    static constexpr int kShareSelected = 2;
    static constexpr int kShareInvited = 3;

    TKWeiboContactCell(Passkey, plat::TableViewCellStyle style, const std::string& reuseIdentifier);
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<TKWeiboContactCell> create(plat::TableViewCellStyle style, const std::string& reuseIdentifier);
    const char* className() const override { return "TKWeiboContactCell"; }

    void loadContent(const plat::Value& data);
    void setShareStatus(int status);
    void setIndexPath(const plat::IndexPath& indexPath);
    void setHighlighted(bool highlighted, bool animated) override;

    std::shared_ptr<plat::Label> unameLabel() const { return unameLabel_; }
    std::shared_ptr<plat::ImageView> upicImage() const { return upicImage_; }
    const plat::Value& data() const { return data_; }
    int typeOfWeiBo() const { return typeOfWeiBo_; }
    void setTypeOfWeiBo(int type) { typeOfWeiBo_ = type; }
    std::shared_ptr<plat::ImageView> topImageViewLine() const { return topImageViewLine_; }
    plat::ViewPtr waitSelectView() const { return waitSelectView_; }
    std::shared_ptr<plat::ImageView> selectedImageView() const { return selectedImageView_; }
    int innerShareStatus() const { return innerShareStatus_; }

protected:
    // Builds the row's views; subclasses call it from their own create.
    static void setUpCell(TKWeiboContactCell& cell);

private:
    std::shared_ptr<plat::Label> unameLabel_;
    std::shared_ptr<plat::ImageView> upicImage_;
    plat::Value data_;
    int typeOfWeiBo_ = 0;
    std::shared_ptr<plat::ImageView> topImageViewLine_;
    plat::ViewPtr waitSelectView_;
    std::shared_ptr<plat::ImageView> selectedImageView_;
    int innerShareStatus_ = 0;
};

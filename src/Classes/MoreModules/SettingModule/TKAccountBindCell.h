#pragma once
// One microblog row of the account-binding screen: the title on the left, the bind button at
// the right end, a thin line along the bottom. The button reports the row to the delegate.
#include <memory>
#include <string>

#include "Classes/MoreModules/SettingModule/TKAccountBindClickDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

class TKAccountBindCell : public plat::TableViewCell {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithStyle:reuseIdentifier:indexPath:delegate:
    static std::shared_ptr<TKAccountBindCell> create(plat::TableViewCellStyle style, const std::string& reuseIdentifier,
                                                     const plat::IndexPath& indexPath,
                                                     std::weak_ptr<TKAccountBindClickDelegate> delegate);
    TKAccountBindCell(Passkey, plat::TableViewCellStyle style, const std::string& reuseIdentifier,
                      const plat::IndexPath& indexPath, std::weak_ptr<TKAccountBindClickDelegate> delegate);
    const char* className() const override { return "TKAccountBindCell"; }

    std::shared_ptr<plat::Button> bindButton() const { return bindButton_; }
    const plat::IndexPath& indexPath() const { return indexPath_; }
    std::weak_ptr<TKAccountBindClickDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKAccountBindClickDelegate> d) { delegate_ = std::move(d); }

    void bindButtonClick(plat::Control& sender);

private:
    std::shared_ptr<plat::Button> bindButton_;
    plat::IndexPath indexPath_;
    std::weak_ptr<TKAccountBindClickDelegate> delegate_;
};

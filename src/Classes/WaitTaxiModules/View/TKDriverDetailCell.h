#pragma once
// One passenger's comment on the driver page: phone and time, small stars, the text.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class TKCommentModel;

class TKDriverDetailCell : public plat::TableViewCell {
public:
    static std::shared_ptr<TKDriverDetailCell> create(const std::string& reuseIdentifier);
    TKDriverDetailCell(Key key, const std::string& reuseIdentifier);
    const char* className() const override { return "TKDriverDetailCell"; }

    void loadUIWithComment(const std::shared_ptr<TKCommentModel>& comment);
    // The text's height in the 14-point font within 296 points (at most 1000); 0 for none.
    static float getCommentHeight(const std::optional<std::string>& text);
    static float heightForRowWithComment(const std::optional<std::string>& text) { return getCommentHeight(text) + 50; }

    const std::shared_ptr<plat::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<plat::Label>& commentLabel() const { return commentLabel_; }
    // The clipping view of the small stars; its width is the level.
    const plat::ViewPtr& starImageView() const { return starImageView_; }
    const plat::ViewPtr& seprateLine() const { return seprateLine_; }

private:
    void build();

    std::shared_ptr<plat::Label> titleLabel_;
    std::shared_ptr<plat::Label> commentLabel_;
    plat::ViewPtr starImageView_;
    plat::ViewPtr seprateLine_;
};

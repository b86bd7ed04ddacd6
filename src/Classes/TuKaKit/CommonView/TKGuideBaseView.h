/*
 * Declares the guide page view, which keeps its three labels so callers can restyle them or change
 * their text after the view is made.
 */
#pragma once
// A guide page: an orange title with two grey detail lines under it, all centred.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TKGuideBaseView : public plat::View {
    // Private, so only members of the class can name it, and only create can call the constructor.
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithFrame:title:detail1:detail2:
    static std::shared_ptr<TKGuideBaseView> create(const plat::Rect& frame, const std::string& title,
                                                   const std::string& detail1, const std::string& detail2);
    // Leaves the labels null; create fills them in.
    TKGuideBaseView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKGuideBaseView"; }

    std::shared_ptr<plat::Label> titleLabel() const { return title_; }
    std::shared_ptr<plat::Label> detail1Label() const { return detail1_; }
    std::shared_ptr<plat::Label> detail2Label() const { return detail2_; }

private:
    std::shared_ptr<plat::Label> title_, detail1_, detail2_;
};

#pragma once
// The activity web page: presented modally (create()) or as a side-menu content screen.
#include <optional>

#include "Classes/MoreModules/TKMoreBaseViewController.h"

class TKActionViewController : public TKMoreBaseViewController {
public:
    TKActionViewController(Passkey p, std::string title, RevealBlock revealBlock,
                           std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    // Presented modally.
    static std::shared_ptr<TKActionViewController> create();
    // As a side-menu content screen.
    static std::shared_ptr<TKActionViewController> create(std::string title, RevealBlock revealBlock,
                                                          std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKActionViewController"; }
    void viewDidLoad() override;

    const std::optional<std::string>& contentUrlString() const { return contentUrlString_; }
    void setContentUrlString(std::optional<std::string> v) { contentUrlString_ = std::move(v); }
    const std::optional<std::string>& navTitle() const { return navTitle_; }
    void setNavTitle(std::optional<std::string> v);
    bool isPrensent() const { return isPrensent_; }
    void setIsPrensent(bool v) { isPrensent_ = v; }

protected:
    std::string defaultTitle() const override { return "途卡活动"; }

private:
    std::optional<std::string> contentUrlString_, navTitle_;
    bool isPrensent_ = false;
};

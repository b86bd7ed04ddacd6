#pragma once
// The progress indicator (HUD): a dark box in the middle of a host view with a spinner and an
// optional label (or the label alone in text mode). It covers the whole host and takes its
// touches, so the screen waits while it shows. Hiding (at once, animated, or after a delay)
// ends with the delegate's hud-was-hidden; a HUD shown with showOn leaves its host then.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace plat {

class ActivityIndicator;
class ProgressHUD;

class ProgressHUDDelegate {
public:
    virtual ~ProgressHUDDelegate() = default;
    virtual void hudWasHidden(ProgressHUD&) {}
};

enum class ProgressHUDMode { Indeterminate, Text };

class ProgressHUD : public View {
public:
    static constexpr double kAnimationDuration = 0.3;

    // A new HUD covering the host, added to it and shown.
    static std::shared_ptr<ProgressHUD> showOn(const ViewPtr& host, bool animated);
    // Hides the front-most showing HUD of the host / every HUD of the host; answers how many.
    static bool hideFor(const ViewPtr& host, bool animated);
    static int hideAllFor(const ViewPtr& host, bool animated);
    static std::shared_ptr<ProgressHUD> forView(const ViewPtr& host);
    static std::vector<std::shared_ptr<ProgressHUD>> allForView(const ViewPtr& host);

    // A HUD the size of the host, not yet added nor shown.
    static std::shared_ptr<ProgressHUD> withView(const ViewPtr& host);
    explicit ProgressHUD(Key, const Rect& frame = {});
    ~ProgressHUD() override;
    const char* className() const override { return "ProgressHUD"; }

    std::weak_ptr<ProgressHUDDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ProgressHUDDelegate> d) { delegate_ = std::move(d); }
    const std::string& labelText() const { return labelText_; }
    void setLabelText(std::string text);
    ProgressHUDMode mode() const { return mode_; }
    void setMode(ProgressHUDMode m);
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool r) { removeOnHide_ = r; }

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    // Shown and not yet hiding.
    bool isShowing() const { return showing_; }

    std::string displayedText() const override { return labelText_; }
    // The box in the middle, in bounds coordinates.
    Rect boxRect() const;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    // Touches stop here.
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}

private:
    void done();

    std::weak_ptr<ProgressHUDDelegate> delegate_;
    std::string labelText_;
    ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
    bool removeOnHide_ = false, showing_ = false;
    unsigned long generation_ = 0;
    std::shared_ptr<ActivityIndicator> spinner_;
};

using ProgressHUDPtr = std::shared_ptr<ProgressHUD>;

}  // namespace plat

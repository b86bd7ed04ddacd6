#pragma once
// The application's own modal alert box: a window of its own at alert level that dims the
// screen and shows a rounded card with a picture by type, an optional title and message, a
// cancel button and further buttons. One box at a time: a show while one is up is dropped
// (it neither queues nor reaches its delegate) and answers false. Main thread only.
//
// Types: 4 the rating offer ("alt_redstar"), 5 the common-address offer
// ("alt_setupcommaddr"), 7 a server prompt with one wide orange button ("alt_face"); every
// other type shows "alt_style1" and is kept as 2.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

class TKAlertView : public plat::Window {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    TKAlertView(Passkey, const plat::Rect& frame);
    ~TKAlertView() override;
    const char* className() const override { return "TKAlertView"; }

    // One further title, which counts only when it is not empty; type 1.
    static bool showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                              std::weak_ptr<TKAlertViewDelegate> delegate, const std::optional<std::string>& cancelButton,
                              const std::optional<std::string>& otherButton);
    static bool showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                              std::weak_ptr<TKAlertViewDelegate> delegate, int type,
                              const std::optional<std::string>& cancelButton,
                              const std::optional<std::string>& otherButton);
    // An empty cancel title reads "确定".
    static bool showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                              std::weak_ptr<TKAlertViewDelegate> delegate, int type,
                              const std::optional<std::string>& cancelButton,
                              const std::vector<std::string>& otherButtonTitles);
    // Tags the box that the latest show built; after a dropped show it does nothing, so the
    // box on screen keeps its own tag.
    static void setUniqueTag(int tag);
    // Names the button (0 the cancel button, 1 to n the further ones) that the Escape key
    // presses on the box that the latest show built: the one that backs out and ends, pays or
    // sends nothing. A box with a delegate has none until one is named (Escape leaves it up);
    // a box without one only closes, and Escape presses its cancel button. After a dropped
    // show it does nothing.
    static void setEscapeIndex(int index);
    static bool isShow();
    // A text that is not empty once spaces and tabs are trimmed.
    static bool hasContent(const std::optional<std::string>& text);
    static void showGPSError();
    static void showOutOfServiceError();
    static void showEmptyResultError(const void* ignored = nullptr);

    // The box on screen, and its look (4, 5, 7 or 2); null and 0 when none shows.
    static std::shared_ptr<TKAlertView> current();
    static int storedType();

    void cancelClicked(plat::Control& sender);
    void otherBtnClicked(plat::Control& sender);
    std::weak_ptr<TKAlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKAlertViewDelegate> d) { delegate_ = std::move(d); }

private:
    static void showStandard(const std::string& message);
    // Asks the delegate: the preferred operation first. nullopt when it answers neither.
    std::optional<bool> tellDelegate(int index);
    void close();

    std::weak_ptr<TKAlertViewDelegate> delegate_;
};

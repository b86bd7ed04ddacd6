/*
 * Declares a view that the static create builds from a frame and an optional complaint text. It
 * stores that text and holds two labels, one for the complaint and one for the apology, which its
 * accessors return. The received and apology strings and a text-height range are class constants.
 */
#pragma once
// The complaint-received view: a letter, "已收到您的投诉", the complaint text and the apology.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TKShowCompView : public plat::View {
public:
    static constexpr const char* kReceivedText = "已收到您的投诉";
    static constexpr const char* kApologyText = "对给您带来的不便深表歉意\n我们将尽快处理";
    static constexpr float kTextMinHeight = 40, kTextMaxHeight = 100;

    // initWithFrame:comptxt:
    static std::shared_ptr<TKShowCompView> create(const plat::Rect& frame, const std::optional<std::string>& comptxt);
    // The constructor only sets the frame, so compTxt_ starts empty and both labels start null
    // until they are filled in.
    TKShowCompView(Key key, const plat::Rect& frame) : plat::View(key, frame) {}
    const char* className() const override { return "TKShowCompView"; }

    const std::optional<std::string>& compTxt() const { return compTxt_; }
    const std::shared_ptr<plat::Label>& compLabel() const { return compLabel_; }
    const std::shared_ptr<plat::Label>& apologyLabel() const { return apologyLabel_; }

private:
    void initStyle();

    std::optional<std::string> compTxt_;
    std::shared_ptr<plat::Label> compLabel_;
    std::shared_ptr<plat::Label> apologyLabel_;
};

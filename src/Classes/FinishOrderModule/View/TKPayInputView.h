#pragma once
// The fare box of the pay panel. Idle it shows the hint "输入计价器金额"; active it frames the
// amount field between "车费" and "元" and gives the field the keyboard. The typed text stays
// through both. The field ends before "元" wherever this font's spaces put it, so the longest
// fare (9999.99) and its caret never run into the unit.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class TKPayInputView : public plat::ImageView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kIdleText = "输入计价器金额";
    static constexpr const char* kActiveText = "车费                    元";

    // initWithFrame:
    static std::shared_ptr<TKPayInputView> create(const plat::Rect& frame);
    TKPayInputView(Passkey, const plat::Rect& frame) : plat::ImageView(Key{}, frame) {}
    const char* className() const override { return "TKPayInputView"; }

    void active();
    void reset();
    // The amount keeps its 30 pt while it fits before "元"; a longer one shrinks to fit.
    void fitAmount();

    std::shared_ptr<plat::TextField> priceTextField() const { return priceTextField_; }
    std::shared_ptr<plat::Label> placeHolder() const { return placeHolder_; }

private:
    std::shared_ptr<plat::TextField> priceTextField_;
    std::shared_ptr<plat::Label> placeHolder_;
};

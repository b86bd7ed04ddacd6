#pragma once
// What an alert box tells its delegate. Index 0 is the cancel button, 1 to n the further
// buttons in the order of their titles. For a further button the answer decides whether the
// box closes (true closes); for the cancel button it is not consulted. Both are optional:
// the default answers nothing (nullopt), and the box then asks the other.
#include <optional>

class TKAlertView;

class TKAlertViewDelegate {
public:
    virtual ~TKAlertViewDelegate() = default;
    // Preferred when the delegate answers both.
    virtual std::optional<bool> alertView(TKAlertView& /*alertView*/, int /*clickedIndex*/) { return std::nullopt; }
    virtual std::optional<bool> alertViewClickedIndex(int /*index*/) { return std::nullopt; }
};

#pragma once
// The Escape key backs out of what is in front: another application's prompt gives its escape
// answer, an alert or an action sheet has its escape button pressed, and a box of the client's
// own (a window above the others) has its escape control pressed, and so has a panel that
// names a way back while it is up in the main window (it sets that window's escape control).
// What names no way back is left up: Escape never answers for the person a question that ends,
// pays, sends or allows.
// Main thread only.

namespace plat {

class EscapeKey {
public:
    // Answers whether anything was pressed.
    static bool press();
};

}  // namespace plat

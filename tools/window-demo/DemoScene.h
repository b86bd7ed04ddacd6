#pragma once
// The window demo's screen: a navigation bar titled "叫车" with a "菜单" button that opens and
// closes a side menu, a destination field, a label that repeats what the field holds, and a
// list of places in a scroll view. The same scene runs in the window (tools/window-demo) and
// headless in the window test, which compares the two pictures.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace window_demo {

struct Scene {
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::View> menu;
    std::shared_ptr<plat::TextField> field;
    std::shared_ptr<plat::Label> echo;
    std::shared_ptr<plat::ScrollView> list;
    plat::ObserverToken observer;
};

// Builds the scene in a new key window; onText hears the field's text after every change.
Scene build(std::function<void(const std::string&)> onText = {});

// The chat-app payment the demo asks for with --pay: 23.50 yuan.
inline constexpr const char* kPayAppId = "wx0123456789abcdef";
plat::ChatAppPayRequest payRequest();

}  // namespace window_demo

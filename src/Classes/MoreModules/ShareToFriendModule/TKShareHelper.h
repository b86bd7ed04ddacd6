#pragma once
// Sets up the social-share kit once per run: its application key (the setting
// TUKA_SOCIAL_SHARE_KEY, else the operator's built-in key) and single sign-on for Sina Weibo.
// Called before any microblog or chat-app share or login. Main thread only.
#include <string>

class TKShareHelper {
public:
    static void initUmengAppKey();
    // The key the kit is given.
    static std::string umengAppKey();

private:
    TKShareHelper() = delete;
};

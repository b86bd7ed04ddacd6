#include "platform/foundation/Settings.h"

#include <cstdlib>

#include "platform/foundation/Services.h"

namespace plat {

namespace {

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

Settings Settings::fromEnvironment() {
    Settings s;
    s.home = variable("TUKA_HOME");
    s.xdgDataHome = variable("XDG_DATA_HOME");
    s.userHome = variable("HOME");
    s.resources = variable("TUKA_RESOURCES");
    s.sourceDir = variable("TUKA_SOURCE_DIR");
    s.artwork = variable("TUKA_ARTWORK");
    s.maxReplyBytes = variable("TUKA_MAX_REPLY_BYTES");
    s.apiBase = variable("TUKA_API_BASE");
    s.payBase = variable("TUKA_PAY_BASE");
    s.navTimeBase = variable("TUKA_NAVTIME_BASE");
    s.locationUrl = variable("TUKA_LOCATION_URL");
    s.geocoderUrl = variable("TUKA_GEOCODER_URL");
    s.requestTimeout = variable("TUKA_REQUEST_TIMEOUT");
    s.tokenHosts = variable("TUKA_TOKEN_HOSTS");
    s.signSalt = variable("TUKA_SIGN_SALT");
    s.analyticsKey = variable("TUKA_ANALYTICS_KEY");
    s.chatAppId = variable("TUKA_CHATAPP_ID");
    s.crashReporterKey = variable("TUKA_CRASH_REPORTER_KEY");
    s.socialShareKey = variable("TUKA_SOCIAL_SHARE_KEY");
    s.headless = variable("TUKA_HEADLESS");
    s.windowScale = variable("TUKA_WINDOW_SCALE");
    s.position = variable("TUKA_POSITION");
    s.route = variable("TUKA_ROUTE");
    s.audio = variable("TUKA_AUDIO");
    s.sdkAnswers = variable("TUKA_SDK_ANSWERS");
    s.contacts = variable("TUKA_CONTACTS");
    s.smsGateway = variable("TUKA_SMS_GATEWAY");
    s.smsAnswer = variable("TUKA_SMS_ANSWER");
    s.chatAppNoticeUrl = variable("TUKA_CHATAPP_NOTICE_URL");
    s.demoCode = variable("TUKA_DEMO_CODE");
    s.demoVerbose = variable("TUKA_DEMO_VERBOSE");
    return s;
}

std::shared_ptr<const Settings> Settings::current() {
    return Singleton<const Settings>::instance([] { return std::make_shared<const Settings>(fromEnvironment()); });
}

void Settings::use(Settings settings) {
    Singleton<const Settings>::replace(std::make_shared<const Settings>(std::move(settings)));
}

}  // namespace plat

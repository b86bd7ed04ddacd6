#pragma once
// The TUKA_* settings (and the two variables the sandbox's default root follows), read from
// the environment once, at start, into one value. Code reads the value, never the
// environment; tests build or change the value instead of the environment. An empty text
// means "not set": the reader keeps its built-in value. Settings added later go here too.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

struct Settings {
    // Files.
    std::string home;           // TUKA_HOME: the sandbox root
    std::string xdgDataHome;    // XDG_DATA_HOME
    std::string userHome;       // HOME
    std::string resources;      // TUKA_RESOURCES
    std::string sourceDir;      // TUKA_SOURCE_DIR: the source tree, for its resources
    std::string artwork;        // TUKA_ARTWORK
    // The network.
    std::string maxReplyBytes;  // TUKA_MAX_REPLY_BYTES
    std::string apiBase;        // TUKA_API_BASE
    std::string payBase;        // TUKA_PAY_BASE
    std::string navTimeBase;    // TUKA_NAVTIME_BASE
    std::string locationUrl;    // TUKA_LOCATION_URL
    std::string geocoderUrl;    // TUKA_GEOCODER_URL: the map kit's address search
    std::string requestTimeout; // TUKA_REQUEST_TIMEOUT
    std::string tokenHosts;     // TUKA_TOKEN_HOSTS
    // Keys.
    std::string signSalt;          // TUKA_SIGN_SALT
    std::string analyticsKey;      // TUKA_ANALYTICS_KEY
    std::string chatAppId;         // TUKA_CHATAPP_ID
    std::string crashReporterKey;  // TUKA_CRASH_REPORTER_KEY
    std::string socialShareKey;    // TUKA_SOCIAL_SHARE_KEY: the social-share kit's application key
    // The program and its window.
    std::string headless;     // TUKA_HEADLESS
    std::string windowScale;  // TUKA_WINDOW_SCALE
    std::string position;     // TUKA_POSITION
    std::string route;        // TUKA_ROUTE
    std::string audio;        // TUKA_AUDIO
    // The stand-ins of outside services.
    std::string sdkAnswers;   // TUKA_SDK_ANSWERS: scripted answers of the outside prompts
    std::string contacts;     // TUKA_CONTACTS: the address book's vCard file
    std::string smsGateway;   // TUKA_SMS_GATEWAY: where a sent text message is delivered
    std::string smsAnswer;    // TUKA_SMS_ANSWER: how the person answers the text composer
    std::string chatAppNoticeUrl;  // TUKA_CHATAPP_NOTICE_URL: where the chat app's payment service tells of a payment
    // The order demo (tools/demo).
    std::string demoCode;     // TUKA_DEMO_CODE: the SMS code another server sent
    std::string demoVerbose;  // TUKA_DEMO_VERBOSE: "1" prints the details under each step

    static constexpr double kMostRequestTimeout = 3600;  // seconds

    // The readers of the settings that hold a number: nullopt for text that is no such number.
    // A size is bytes, with or without a unit: "4194304", "4 MiB", "512KiB" (B, KiB, MiB, GiB).
    static std::optional<std::size_t> parseBytes(const std::string& text);
    // Seconds above 0, at most `most`: "30", "2.5".
    static std::optional<double> parseSeconds(const std::string& text, double most);
    // The window's scale: 1 or 2.
    static std::optional<int> parseScale(const std::string& text);
    // A WGS-84 position, "lat,lng" in degrees: "39.9087,116.3975".
    struct Position {
        double latitude = 0, longitude = 0;
    };
    static std::optional<Position> parsePosition(const std::string& text);
    static constexpr Position kDefaultPosition{39.9087, 116.3975};  // central Beijing
    // The set settings that do not read, a line each with the setting's name, the form it
    // takes, the value given and what is used instead ("TUKA_AUDIO must be 0 or 1, not \"off\";
    // using the sound device"). Said once at start by the programs; the readers of the settings
    // say nothing themselves.
    std::vector<std::string> unreadable() const;

    // The values the environment holds now.
    static Settings fromEnvironment();
    // The value in force (read from the environment by the first call unless one was set).
    // Any thread.
    static std::shared_ptr<const Settings> current();
    // Puts a value in force: at start, or a test.
    static void use(Settings settings);
    // Changes the value in force: `Settings::update([&](Settings& s) { s.apiBase = base; });`
    template <typename Change>
    static void update(Change&& change) {
        Settings changed = *current();
        std::forward<Change>(change)(changed);
        use(std::move(changed));
    }
};

}  // namespace plat

#pragma once
// What a phone shows outside the client: another application's screen (the chat app's payment,
// a microblog's sign-in) or a question of the system (access to the address book). While one
// shows, the application is inactive; the answer (a word such as "pay" or "cancel") goes to the
// handler, and then the application becomes active again. A scripted answer (SdkAnswers, by the
// prompt's kind) comes on the run loop; without one the prompt stays shown until a person (the
// desktop window draws it) or a test answers. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace plat {

class OutsidePrompt : public std::enable_shared_from_this<OutsidePrompt> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    struct Choice {
        std::string answer;  // the word the handler hears
        std::string title;   // the button's text
    };
    using Handler = std::function<void(const std::string& answer)>;

    // kind: the script's name for the question ("chatapp.pay"); app: the header ("微信支付").
    static std::shared_ptr<OutsidePrompt> create(std::string kind, std::string app, Color accent, std::string title,
                                                 std::vector<std::string> lines, std::vector<Choice> choices,
                                                 Handler handler);
    explicit OutsidePrompt(Passkey) {}

    const std::string& kind() const { return kind_; }
    const std::string& app() const { return app_; }
    Color accent() const { return accent_; }
    const std::string& title() const { return title_; }
    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<Choice>& choices() const { return choices_; }
    // A big line under the title (an amount); empty for none.
    const std::string& emphasis() const { return emphasis_; }
    void setEmphasis(std::string text) { emphasis_ = std::move(text); }
    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image) { image_ = std::move(image); }

    // The answer the Escape key gives: the one that backs out (a "back" or "cancel" that ends,
    // pays, sends or allows nothing); none by default, and Escape then leaves the prompt up.
    const std::optional<std::string>& escapeAnswer() const { return escapeAnswer_; }
    void setEscapeAnswer(std::string answer) { escapeAnswer_ = std::move(answer); }

    void show();
    bool isVisible() const { return visible_; }
    // Closes the prompt and hands the answer on; any word (a script may answer "fail").
    void answer(const std::string& answer);

    // Shown prompts, the front-most last.
    static std::vector<std::shared_ptr<OutsidePrompt>> visiblePrompts();
    static std::shared_ptr<OutsidePrompt> frontmost();
    // Every kind shown so far, in order (tests).
    static std::vector<std::string> shownKinds();
    static void dismissAll();  // tests: closes every prompt unanswered and forgets the kinds

private:
    std::string kind_, app_, title_, emphasis_;
    std::optional<std::string> escapeAnswer_;
    Color accent_;
    std::vector<std::string> lines_;
    std::vector<Choice> choices_;
    Handler handler_;
    ImagePtr image_;
    bool visible_ = false;
};

}  // namespace plat

#pragma once
// A controller of one screen's view: loads its view on first use, hears when it appears and
// disappears (as its view enters or leaves a visible window, or through a transition), holds
// child controllers and presents other controllers modally over its window.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace plat {

class NavigationController;
class Window;

enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext };

namespace rect_edge {
enum : unsigned { None = 0, Top = 1, Left = 2, Bottom = 4, Right = 8, All = 15 };
}

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    // Length of animated presentations and navigation changes.
    static constexpr double kTransitionDuration = 0.3;

    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;
    virtual const char* className() const { return "ViewController"; }

    // The view, loaded (loadView, then viewDidLoad) on first use.
    ViewPtr view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(ViewPtr view);
    virtual void loadView();  // a plain view as large as the screen
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual int preferredStatusBarStyle() const { return 0; }
    Appearance appearance() const { return appearance_; }

    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }
    unsigned edgesForExtendedLayout() const { return extendedEdges_; }
    void setEdgesForExtendedLayout(unsigned edges) { extendedEdges_ = edges; }

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
    // Puts to's view in from's place (same superview) with the transition; both must be
    // children of this controller. The completion runs when the duration has passed.
    void transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, double duration,
                                      unsigned options, std::function<void()> animations,
                                      std::function<void(bool)> completion);
    // Manual appearance calls (containers); repeated calls in one direction are ignored.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal presentation over the window, from the outermost controller of this one. A
    // controller that already presents one refuses a second (with a warning).
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller (or its outermost parent) presents, or, when it
    // presents nothing, this controller itself.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }

    // Called by the view system.
    void windowWillChange(bool entering);
    void windowDidChange(bool entering);
    static void windowVisibilityChanged(View& root, bool visible);

private:
    std::shared_ptr<ViewController> outermost();
    bool inVisibleWindow() const;
    void setManual(bool m) { manual_ = m; }

    ViewPtr view_;
    std::string title_;
    NavigationItem navigationItem_;
    unsigned extendedEdges_ = rect_edge::All;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false, manual_ = false, loading_ = false, autoTransition_ = false;
    friend class NavigationController;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace plat

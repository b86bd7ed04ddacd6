#pragma once
// The UI driver that the tests and the order demo share: finds views by visible text, tag or
// class, taps, presses, drags and pans through the real touch path, drags scroll views, taps
// table rows, turns picker wheels, types and pastes into the first responder, answers alerts
// and action sheets, reads HUDs, injects keyboard and life-cycle events, moves the clock and
// reads what is shown; on the map it drags, taps, selects annotations, counts the ended region
// changes and answers route searches. Header-only; its users link plat.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioSimulator.h"
#include "platform/device/AddressBook.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/map/MapView.h"
#include "platform/map/RouteSearch.h"
#include "platform/net/HttpClient.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EscapeKey.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/PageProcess.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace tuka::uidriver {

class UiDriverCore {
public:
    using ViewPtr = plat::ViewPtr;

    // Every view of the visible windows (an input view in the keyboard's place included), back
    // to front, depth first.
    static std::vector<ViewPtr> allViews() {
        std::vector<ViewPtr> out;
        auto walk = [&](auto&& self, const ViewPtr& v) -> void {
            out.push_back(v);
            for (auto& s : v->subviews()) self(self, s);
        };
        for (auto& w : plat::Keyboard::screenWindows()) walk(walk, w);
        return out;
    }

    // Shown: not hidden, not transparent, in a visible window, all the way up.
    static bool isShown(const plat::View& view) {
        const plat::View* v = &view;
        for (; v; v = v->superview().get()) {
            if (v->isHidden() || v->alpha() < 0.01f) return false;
            if (!v->superview()) return dynamic_cast<const plat::Window*>(v) != nullptr;
        }
        return false;
    }

    static std::vector<ViewPtr> findAll(const std::function<bool(const plat::View&)>& pred, bool shownOnly = true) {
        std::vector<ViewPtr> out;
        for (auto& v : allViews())
            if ((!shownOnly || isShown(*v)) && pred(*v)) out.push_back(v);
        return out;
    }
    static ViewPtr findByText(const std::string& text) {
        auto all = findAll([&](const plat::View& v) { return v.displayedText() == text; });
        return all.empty() ? nullptr : all.back();  // the front-most
    }
    static ViewPtr findByTag(int tag) {
        auto all = findAll([&](const plat::View& v) { return v.tag() == tag; });
        return all.empty() ? nullptr : all.back();
    }
    static std::vector<ViewPtr> findByClass(const std::string& className) {
        return findAll([&](const plat::View& v) { return className == v.className(); });
    }
    template <typename T>
    static std::vector<std::shared_ptr<T>> findOfType() {
        std::vector<std::shared_ptr<T>> out;
        for (auto& v : findAll([](const plat::View& v) { return dynamic_cast<const T*>(&v) != nullptr; }))
            out.push_back(std::static_pointer_cast<T>(v));
        return out;
    }
    static std::vector<std::string> visibleTexts() {
        std::vector<std::string> out;
        for (auto& v : findAll([](const plat::View& v) { return !v.displayedText().empty(); }))
            out.push_back(v->displayedText());
        return out;
    }

    // Screen geometry.
    static plat::Rect screenFrame(const plat::View& v) {
        plat::Rect r = v.convertRectTo(v.bounds(), nullptr);
        if (auto w = v.window()) r = r.offset(w->frame().x(), w->frame().y());
        return r;
    }
    static plat::Point screenPoint(const plat::View& v, plat::Point local) {
        plat::Point p = v.convertPointTo(local, nullptr);
        if (auto w = v.window()) p = p + w->frame().origin;
        return p;
    }
    static plat::Point screenCenter(const plat::View& v) { return screenPoint(v, v.bounds().center()); }

    // Touches, at screen points or on a view's centre.
    static ViewPtr touchDown(plat::Point p) { return plat::TouchDispatcher::shared().begin(p); }
    static void touchMove(plat::Point p, std::optional<plat::Point> v = {}) { plat::TouchDispatcher::shared().move(p, v); }
    static void touchUp(plat::Point p, std::optional<plat::Point> v = {}) { plat::TouchDispatcher::shared().end(p, v); }
    static ViewPtr tap(plat::Point p) {
        layout();
        auto hit = touchDown(p);
        touchUp(p);
        return hit;
    }
    static ViewPtr tap(const plat::View& v) {
        layout();  // the centre of the laid-out view, not of its frame before the pass
        return tap(screenCenter(v));
    }
    static bool tapText(const std::string& text) {
        auto v = findByText(text);
        if (!v) return false;
        tap(*v);
        return true;
    }
    // A press that moves through the points (in the view's coordinates) and lifts at the last.
    static void drag(const plat::View& v, const std::vector<plat::Point>& points, bool lift = true) {
        if (points.empty()) return;
        layout();
        touchDown(screenPoint(v, points.front()));
        for (size_t i = 1; i < points.size(); ++i) touchMove(screenPoint(v, points[i]));
        if (lift) touchUp(screenPoint(v, points.back()));
    }
    // A one-finger pan from the view's centre by translation (screen axes), in steps, ending
    // with the velocity.
    static void pan(const plat::View& v, plat::Point translation, plat::Point velocity, int steps = 4) {
        layout();
        plat::Point start = screenCenter(v);
        touchDown(start);
        for (int i = 1; i <= steps; ++i) {
            float k = static_cast<float>(i) / steps;
            touchMove({start.x + translation.x * k, start.y + translation.y * k}, velocity);
        }
        touchUp({start.x + translation.x, start.y + translation.y}, velocity);
    }
    // Drives a pan recogniser directly through began, changed (each translation) and ended.
    static void drivePan(plat::PanGestureRecognizer& r, const std::vector<plat::Point>& translations,
                         plat::Point velocity) {
        auto view = r.view();
        r.setTranslation({0, 0}, view.get());
        r.setState(plat::GestureRecognizer::State::Began);
        for (auto& t : translations) {
            r.setTranslation(t, view.get());
            r.setState(plat::GestureRecognizer::State::Changed);
        }
        r.setVelocity(velocity);
        r.setState(plat::GestureRecognizer::State::Ended);
        r.reset();
    }

    // The map. A one-finger drag by translation (points) from a point of the map view (its
    // middle by default), in steps; the report of the ended change is delivered before it returns.
    static void dragMap(plat::MapView& map, plat::Point translation, std::optional<plat::Point> from = {},
                        int steps = 4) {
        layout();
        plat::Point start = screenPoint(map, from.value_or(map.bounds().center()));
        touchDown(start);
        for (int i = 1; i <= steps; ++i) {
            float k = static_cast<float>(i) / static_cast<float>(steps);
            touchMove({start.x + translation.x * k, start.y + translation.y * k});
        }
        touchUp({start.x + translation.x, start.y + translation.y});
        runUntilIdle();
    }
    // A tap at a point of the map view, or on a coordinate; answers the view that took it.
    static ViewPtr tapMap(plat::MapView& map, plat::Point local) {
        auto hit = tap(screenPoint(map, local));
        runUntilIdle();
        return hit;
    }
    static ViewPtr tapMapAt(plat::MapView& map, plat::Coordinate2D c) {
        return tapMap(map, map.convertCoordinateToPoint(c));
    }
    // Region changes reported to the map's delegate so far, after what is due now has run.
    static int endedRegionChanges(plat::MapView& map) {
        runUntilIdle();
        return map.reportedRegionChanges();
    }
    // Taps the middle of the annotation's view, as a person would; answers whether the
    // annotation is selected afterwards.
    static bool selectAnnotation(plat::MapView& map, const plat::AnnotationPtr& annotation) {
        layout();
        auto view = map.viewForAnnotation(annotation);
        if (!view) return false;
        tap(*view);
        runUntilIdle();
        return map.selectedAnnotation() == annotation;
    }
    // Answers the oldest route search held by a responder that returned nothing, and runs the
    // answer's delivery; false when none was held.
    static bool answerRouteSearch(const plat::DrivingRouteAnswer& answer) {
        bool held = plat::RouteSearch::answerPendingDriving(answer);
        runUntilIdle();
        return held;
    }

    // Scroll views: a one-finger drag from the middle of what shows, by translation (screen
    // axes) in steps, released with the velocity (none: the content stops where it is left,
    // unless it is past an edge or between pages). Without lift the finger stays down.
    static void dragScrollView(const plat::ScrollView& v, plat::Point translation, plat::Point releaseVelocity = {},
                               int steps = 4, bool lift = true) {
        layout();
        plat::Point start = screenCenter(v);
        touchDown(start);
        for (int i = 1; i <= steps; ++i) {
            float k = static_cast<float>(i) / static_cast<float>(steps);
            touchMove({start.x + translation.x * k, start.y + translation.y * k}, releaseVelocity);
        }
        if (lift) touchUp({start.x + translation.x, start.y + translation.y}, releaseVelocity);
    }

    // Tables: taps the middle of the row's cell, scrolling the row into view first.
    static bool tapRow(plat::TableView& table, const plat::IndexPath& indexPath) {
        layout();
        auto cell = table.cellForRow(indexPath);
        if (!cell) {
            table.scrollToRow(indexPath, plat::TableViewScrollPosition::Middle, false);
            layout();
            cell = table.cellForRow(indexPath);
        }
        if (!cell) return false;
        tap(*cell);
        return true;
    }

    // Pickers: the user turns a wheel to the row.
    static void spinPicker(plat::PickerView& picker, int component, int row) { picker.spin(component, row); }

    // Text input, into the first responder (a text field or a text view). typeText presses one
    // key per character and answers how many were taken; pasteText inserts the whole text at once.
    static ViewPtr firstResponder() { return plat::Keyboard::firstResponder(); }
    static int typeText(const std::string& text) {
        int taken = 0;
        for (auto& c : plat::text_input::characters(text)) taken += insert(c) ? 1 : 0;
        return taken;
    }
    static bool pasteText(const std::string& text) { return insert(text); }
    static bool deleteBackward() {
        auto r = firstResponder();
        if (auto f = std::dynamic_pointer_cast<plat::TextField>(r)) return f->deleteBackward();
        if (auto t = std::dynamic_pointer_cast<plat::TextView>(r)) return t->deleteBackward();
        return false;
    }
    // The desktop's editing keys on the first responder (Ctrl+A, Home, End, Delete); each
    // answers whether anything changed.
    static bool editKey(bool (plat::TextField::*onField)(), bool (plat::TextView::*onView)()) {
        auto r = firstResponder();
        if (auto f = std::dynamic_pointer_cast<plat::TextField>(r)) return (*f.*onField)();
        if (auto t = std::dynamic_pointer_cast<plat::TextView>(r)) return (*t.*onView)();
        return false;
    }
    static bool selectAll() { return editKey(&plat::TextField::selectAll, &plat::TextView::selectAll); }
    static bool pressHome() { return editKey(&plat::TextField::moveToLineStart, &plat::TextView::moveToLineStart); }
    static bool pressEnd() { return editKey(&plat::TextField::moveToLineEnd, &plat::TextView::moveToLineEnd); }
    static bool deleteForward() { return editKey(&plat::TextField::deleteForward, &plat::TextView::deleteForward); }
    // The Escape key: backs out of the front box, or does nothing (EscapeKey).
    static bool pressEscape() {
        const bool pressed = plat::EscapeKey::press();
        layout();
        return pressed;
    }
    // The return key: the field asks its delegate; a text view gets a line break.
    static bool pressReturn() {
        auto r = firstResponder();
        if (auto f = std::dynamic_pointer_cast<plat::TextField>(r)) return f->returnKey();
        if (auto t = std::dynamic_pointer_cast<plat::TextView>(r)) return t->insertText("\n");
        return false;
    }

    // Action sheets.
    static plat::ActionSheetPtr actionSheet() { return plat::ActionSheet::frontmost(); }
    static bool answerActionSheet(int index) {
        auto s = actionSheet();
        if (!s) return false;
        s->clickButton(index);
        return true;
    }
    static bool answerActionSheet(const std::string& buttonTitle) {
        auto s = actionSheet();
        if (!s) return false;
        for (int i = 0; i < s->numberOfButtons(); ++i)
            if (s->buttonTitle(i) == buttonTitle) {
                s->clickButton(i);
                return true;
            }
        return false;
    }

    // The front-most HUD that is showing, and its label.
    static plat::ProgressHUDPtr hud() {
        auto all = findOfType<plat::ProgressHUD>();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->isShowing()) return *it;
        return nullptr;
    }
    static std::string hudText() {
        auto h = hud();
        return h ? h->labelText() : std::string();
    }

    // Alerts.
    static plat::AlertViewPtr alert() { return plat::AlertView::frontmost(); }
    static bool answerAlert(int index) {
        auto a = alert();
        if (!a) return false;
        a->clickButton(index);
        return true;
    }
    static bool answerAlert(const std::string& buttonTitle) {
        auto a = alert();
        if (!a) return false;
        for (int i = 0; i < a->numberOfButtons(); ++i)
            if (a->buttonTitle(i) == buttonTitle) {
                a->clickButton(i);
                return true;
            }
        return false;
    }

    // Events from outside.
    static void showKeyboard() { plat::Application::shared().showKeyboard(); }
    static void hideKeyboard() { plat::Application::shared().hideKeyboard(); }
    static void enterBackground() { plat::Application::shared().enterBackground(); }
    static void enterForeground() { plat::Application::shared().enterForeground(); }

    // Clock.
    static void advance(double seconds) {
        settlePages();
        plat::RunLoop::main().advance(seconds);
        layout();
    }
    static void runUntilIdle() {
        settlePages();
        layout();
    }
    // Pages are laid out in the page process: its answers are part of being idle.
    static void settlePages() {
        for (int round = 0; round < 100; ++round) {
            plat::RunLoop::main().runUntilIdle();
            auto pages = plat::PageProcess::existing();
            if (!pages || pages->idle()) break;
            pages->waitUntilIdle();
        }
    }
    static void layout() {
        for (auto& w : plat::Keyboard::screenWindows()) w->layoutIfNeeded();
    }

    // Sound and picture downloads.
    // The microphone every recording hears from its start: samples at the rate, silence after
    // them, and the level curve its meter reads (measured from the samples when empty).
    static void scriptMicrophone(std::vector<std::int16_t> samples, std::vector<plat::LevelPoint> levels = {},
                                 int sampleRate = 8000) {
        plat::AudioSimulator::shared().setMicrophone({sampleRate, std::move(samples), std::move(levels)});
    }
    // The record-permission question: answered at once (Granted, Denied) or left waiting
    // (Undetermined) until answerRecordPermission.
    static void setRecordPermission(plat::RecordPermission permission) {
        plat::AudioSimulator::shared().setRecordPermission(permission);
    }
    // The user answers the waiting question; the answer's work (on its worker thread, and what
    // it sends to the main thread) is done when this returns.
    static void answerRecordPermission(bool granted) {
        plat::AudioSimulator::shared().answerRecordPermission(granted);
        settleBackground();
    }
    // Lets work started off the main thread (a recording's start, a permission answer) finish,
    // running the main loop meanwhile for anything it waits on there.
    static void settleBackground() {
        plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
        runUntilIdle();
    }
    static void beginAudioInterruption() {
        plat::AudioSimulator::shared().beginInterruption();
        runUntilIdle();
    }
    static void endAudioInterruption() {
        plat::AudioSimulator::shared().endInterruption();
        runUntilIdle();
    }
    // Every sound started, in order, and just their names.
    static std::vector<plat::PlayedSound> playedSounds() { return plat::AudioSimulator::shared().playedSounds(); }
    static std::vector<std::string> playedSoundNames() {
        std::vector<std::string> out;
        for (auto& s : playedSounds()) out.push_back(s.name);
        return out;
    }
    // Lets every picture download under way arrive (or fail) and shows the result.
    static void finishDownloads() {
        for (int round = 0; round < 20; ++round) {
            plat::HttpClient::downloads().waitUntilIdle();
            plat::waitForBackgroundIdle();  // pictures decode on workers
            runUntilIdle();
            if (plat::ImageDownloader::shared().pendingCount() == 0) return;
        }
    }

    // Reading state of buttons.
    static plat::ImagePtr buttonImage(const plat::Button& b, unsigned state) { return b.image(state); }
    static std::string imageName(const plat::ImagePtr& i) { return i ? i->name() : std::string(); }

private:
    static bool insert(const std::string& text) {
        auto r = firstResponder();
        if (auto f = std::dynamic_pointer_cast<plat::TextField>(r)) return f->insertText(text);
        if (auto t = std::dynamic_pointer_cast<plat::TextView>(r)) return t->insertText(text);
        return false;
    }
};

}  // namespace tuka::uidriver

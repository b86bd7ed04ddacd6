/*
 * Keeps one process-wide animation state: a stack of open animation contexts and a list of
 * committed records. animate and transition push a context, run the caller's block and then commit
 * it. While the block runs, views report property changes through noteChange, which gathers them
 * as pending records of the top context. commit stamps those records with clock times, moves them
 * into the shared list and schedules the will-start, completion and did-stop callbacks on the main
 * run loop. The begin/commit form pushes a marked context that the set… methods change until
 * commitAnimations pops and commits it.
 */
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace plat {
namespace {

// Settings of one open animation. beginCommit marks contexts pushed by beginAnimations, and only
// those can be changed by the set… methods.
struct Context {
    bool beginCommit = false;
    std::string id;
    // animate and transition always overwrite this, so the 0.2 default only reaches begin/commit
    // animations that set no duration.
    double duration = 0.2;
    double delay = 0;
    unsigned options = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    float repeatCount = 0;
    ViewAnimation::Completion completion;
    // An empty weak_ptr and an expired one both report expired, so this flag tells "no delegate
    // was given" apart from "the delegate has gone".
    bool hasDelegate = false;
    std::weak_ptr<void> delegate;
    std::function<void(const std::string&, bool)> didStop;
    std::function<void(const std::string&)> willStart;
    std::vector<ViewAnimation::Record> pending;
};

// The back of stack is the innermost open animation. suppressed counts nested
// performWithoutAnimation calls. records holds committed records, oldest first.
struct State {
    std::vector<Context> stack;
    bool enabled = true;
    int suppressed = 0;
    std::vector<ViewAnimation::Record> records;
};

State& state() {
    static State s;
    return s;
}

// Bits 16 to 19 of the options hold the curve. For example, CurveLinear is 3 << 16, which gives 3,
// or Linear.
AnimationCurve curveOf(unsigned options) { return static_cast<AnimationCurve>((options >> 16) & 0xF); }

constexpr std::size_t kMaxRecords = 4000;

// Takes the context by value because its pending records and callbacks are moved out.
void commit(Context ctx) {
    State& s = state();
    double now = Clock::monotonic();
    // A repeat count of HUGE_VALF is treated the same as the Repeat option.
    bool repeats = (ctx.options & animation::Repeat) || ctx.repeatCount == HUGE_VALF;
    for (auto& r : ctx.pending) {
        r.animationId = ctx.id;
        r.start = now + ctx.delay;
        r.duration = ctx.duration;
        r.curve = ctx.curve;
        r.options = ctx.options;
        r.repeats = repeats;
        s.records.push_back(std::move(r));
    }
    // A record keeps its view's storage (made together with its counts) until it goes: those of
    // views already gone serve no one.
    std::erase_if(s.records, [](const ViewAnimation::Record& r) { return r.view.expired(); });
    // Drops the oldest records first. With 4010 records, the first 10 go.
    if (s.records.size() > kMaxRecords)
        s.records.erase(s.records.begin(), s.records.begin() + static_cast<long>(s.records.size() - kMaxRecords));
    // A repeating animation schedules no will-start, completion or did-stop callback at all.
    if (repeats) return;  // never ends on its own
    // A negative duration counts as 0, and a repeat count below 1 counts as 1. For example, delay
    // 0.1, duration 0.3 and repeat count 2.5 give 0.1 + 0.75 = 0.85 seconds.
    double total = ctx.delay + std::max(0.0, ctx.duration) * std::max(1.0f, ctx.repeatCount);
    if (ctx.willStart) {
        // Copies go into the closure so that it outlives this context.
        auto fn = ctx.willStart;
        auto id = ctx.id;
        auto weak = ctx.delegate;
        bool hasDelegate = ctx.hasDelegate;
        RunLoop::main().performAfter(ctx.delay, [fn, id, weak, hasDelegate] {
            // When a delegate was set and has since gone, the callback is skipped.
            if (!hasDelegate || !weak.expired()) fn(id);
        });
    }
    if (ctx.completion) {
        auto fn = std::move(ctx.completion);
        // The completion is always told finished = true.
        RunLoop::main().performAfter(total, [fn] { fn(true); });
    }
    if (ctx.didStop) {
        auto fn = std::move(ctx.didStop);
        auto id = ctx.id;
        auto weak = ctx.delegate;
        bool hasDelegate = ctx.hasDelegate;
        RunLoop::main().performAfter(total, [fn, id, weak, hasDelegate] {
            if (!hasDelegate || !weak.expired()) fn(id, true);
        });
    }
}

// The pointer points into the stack's vector, so it is valid only until the stack is next pushed
// or popped.
Context* top() {
    auto& st = state().stack;
    return st.empty() ? nullptr : &st.back();
}

// Returns null inside an animate or transition block, so the set… methods do nothing there.
Context* topBeginCommit() {
    Context* c = top();
    return c && c->beginCommit ? c : nullptr;
}

// The block runs with this context on top, so noteChange records its changes here. Taking back()
// afterwards relies on any calls nested in the block having popped whatever they pushed.
void runBlock(Context ctx, const ViewAnimation::Block& block) {
    state().stack.push_back(std::move(ctx));
    if (block) block();
    Context done = std::move(state().stack.back());
    state().stack.pop_back();
    commit(std::move(done));
}

}  // namespace

// The short form: no delay and no options, which means the EaseInOut curve.
void ViewAnimation::animate(double duration, Block animations, Completion completion) {
    animate(duration, 0, 0, std::move(animations), std::move(completion));
}

void ViewAnimation::animate(double duration, double delay, unsigned options, Block animations,
                            Completion completion) {
    Context ctx;
    ctx.duration = duration;
    ctx.delay = delay;
    ctx.options = options;
    ctx.curve = curveOf(options);
    ctx.completion = std::move(completion);
    runBlock(std::move(ctx), animations);
}

// A non-null view gets one "transition" record of its own, even when the block changes nothing.
void ViewAnimation::transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                               Block animations, Completion completion) {
    Context ctx;
    ctx.duration = duration;
    ctx.options = options;
    ctx.curve = curveOf(options);
    ctx.completion = std::move(completion);
    if (view) {
        Record r;
        r.view = view;
        r.viewAddress = view.get();
        r.property = "transition";
        ctx.pending.push_back(r);
    }
    runBlock(std::move(ctx), animations);
}

void ViewAnimation::transition(const std::shared_ptr<View>& fromView, const std::shared_ptr<View>& toView,
                               double duration, unsigned options, Completion completion) {
    auto parent = fromView ? fromView->superview() : nullptr;
    // The block captures by reference; this works because runBlock calls it before transition
    // returns.
    transition(parent, duration, options, [&] {
        if (!parent || !toView) return;
        // With ShowHideTransitionViews both views stay in the hierarchy and only their visibility
        // swaps. Otherwise toView takes fromView's place in parent.
        if (options & animation::ShowHideTransitionViews) {
            fromView->setHidden(true);
            toView->setHidden(false);
        } else {
            parent->insertSubviewAbove(toView, fromView.get());
            fromView->removeFromSuperview();
        }
    }, std::move(completion));
}

// A counter rather than a flag, so nested calls only re-enable recording once the outermost call
// ends.
void ViewAnimation::performWithoutAnimation(const Block& block) {
    ++state().suppressed;
    if (block) block();
    --state().suppressed;
}

void ViewAnimation::beginAnimations(const std::string& animationId) {
    Context ctx;
    ctx.beginCommit = true;
    ctx.id = animationId;
    state().stack.push_back(std::move(ctx));
}

// Does nothing on an empty stack or when the top context came from animate or transition, so a
// stray commit cannot pop a block's context.
void ViewAnimation::commitAnimations() {
    auto& st = state().stack;
    if (st.empty() || !st.back().beginCommit) return;
    Context done = std::move(st.back());
    st.pop_back();
    commit(std::move(done));
}

void ViewAnimation::setAnimationDuration(double s) {
    if (auto* c = topBeginCommit()) c->duration = s;
}
void ViewAnimation::setAnimationDelay(double s) {
    if (auto* c = topBeginCommit()) c->delay = s;
}
void ViewAnimation::setAnimationCurve(AnimationCurve curve) {
    if (auto* c = topBeginCommit()) {
        c->curve = curve;
        // Keeps the curve bits of options in step with curve by clearing bits 16 to 19 and writing
        // the new value there.
        c->options = (c->options & ~(0xFu << 16)) | (static_cast<unsigned>(curve) << 16);
    }
}
void ViewAnimation::setAnimationRepeatCount(float count) {
    if (auto* c = topBeginCommit()) c->repeatCount = count;
}
void ViewAnimation::setAnimationBeginsFromCurrentState(bool b) {
    if (auto* c = topBeginCommit()) {
        if (b)
            c->options |= animation::BeginFromCurrentState;
        else
            c->options &= ~animation::BeginFromCurrentState;
    }
}
// The third argument is not used. A None transition, a null view or a missing begin/commit context
// leaves everything unchanged.
void ViewAnimation::setAnimationTransition(AnimationTransition t, const std::shared_ptr<View>& view, bool) {
    auto* c = topBeginCommit();
    if (!c || !view || t == AnimationTransition::None) return;
    // Indexed by the AnimationTransition value. Index 0 is never reached because None has already
    // returned.
    static const unsigned bits[] = {animation::TransitionNone, animation::TransitionFlipFromLeft,
                                    animation::TransitionFlipFromRight, animation::TransitionCurlUp,
                                    animation::TransitionCurlDown};
    // Clears bits 20 to 23, then sets the chosen transition's bits.
    c->options = (c->options & ~(0xFu << 20)) | bits[static_cast<int>(t)];
    Record r;
    r.view = view;
    r.viewAddress = view.get();
    r.property = "transition";
    c->pending.push_back(r);
}
void ViewAnimation::setAnimationDelegate(std::weak_ptr<void> delegate) {
    if (auto* c = topBeginCommit()) {
        c->hasDelegate = true;
        c->delegate = std::move(delegate);
    }
}
void ViewAnimation::setAnimationDidStop(std::function<void(const std::string&, bool)> fn) {
    if (auto* c = topBeginCommit()) c->didStop = std::move(fn);
}
void ViewAnimation::setAnimationWillStart(std::function<void(const std::string&)> fn) {
    if (auto* c = topBeginCommit()) c->willStart = std::move(fn);
}

bool ViewAnimation::areAnimationsEnabled() { return state().enabled; }
void ViewAnimation::setAnimationsEnabled(bool e) { state().enabled = e; }
bool ViewAnimation::isInsideAnimation() { return !state().stack.empty(); }

// Returns a copy, so callers cannot change the shared list.
std::vector<ViewAnimation::Record> ViewAnimation::records() { return state().records; }

// Matches on the address but skips records whose view has gone, because a later view may reuse the
// same address.
std::vector<ViewAnimation::Record> ViewAnimation::recordsFor(const View* view) {
    std::vector<Record> out;
    for (auto& r : state().records)
        if (r.viewAddress == view && !r.view.expired()) out.push_back(r);
    return out;
}

void ViewAnimation::clearRecords() { state().records.clear(); }

// Checks the newest records first. The first live record for this view that lacks
// AllowUserInteraction and has not ended blocks interaction; only the end is checked, so a delayed
// record blocks before it starts. Repeating records end at 1e300 and so block until they are
// cleared or trimmed. The 1e-9 margin makes a record that ends exactly now count as over.
bool ViewAnimation::blocksInteraction(const View& view) {
    auto& recs = state().records;
    if (recs.empty()) return false;
    double now = Clock::monotonic();
    for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
        if (it->viewAddress != &view || it->view.expired()) continue;
        if ((it->options & animation::AllowUserInteraction) == 0 && now < it->end() - 1e-9) return true;
    }
    return false;
}

void ViewAnimation::noteChange(View& view, const char* property) {
    State& s = state();
    // Changes outside any animation, while animations are disabled, or inside
    // performWithoutAnimation leave no record.
    if (s.stack.empty() || !s.enabled || s.suppressed > 0) return;
    Context& c = s.stack.back();
    // A property changed twice in one block gives one record.
    for (auto& r : c.pending)
        if (r.viewAddress == &view && r.property == property) return;
    Record r;
    // This needs the view to be owned by a shared_ptr; otherwise the weak pointer is empty and
    // commit drops the record as expired.
    r.view = view.weak_from_this();
    r.viewAddress = &view;
    r.property = property;
    c.pending.push_back(std::move(r));
}

}  // namespace plat

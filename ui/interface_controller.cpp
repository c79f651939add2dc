// The window stack: push and removal, the render, update and input passes.
#include "ui/interface_controller.h"

#include <algorithm>
#include <utility>

#include "core/draw_device.h"
#include "gfx/device.h"
#include "ui/game_window.h"

// Keeps the windows in a doubly linked list and walks it for input, update and drawing. Each walk
// registers a cursor in passes_, which RemoveNode corrects before freeing a node, so windows can
// change the stack in mid-walk. EndSession records who leaves, what follows and a countdown;
// Update runs that down and LeaveEndedSession then replaces the stack.
InterfaceControllerClass* TheInterfaceController = nullptr;

namespace {

// Keeps a flag set for a scope and puts back what it held before.
class ModeScope {
public:
    // Restoring the old value matters when scopes nest: a Shutdown called from within Update must
    // not end direct removal for the rest of that update.
    explicit ModeScope(uint8_t& flag) : flag_(flag), saved_(flag) { flag_ = 1; }
    ~ModeScope() { flag_ = saved_; }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

private:
    uint8_t& flag_;
    uint8_t saved_;
};

}  // namespace

// Every running pass, innermost first: the node each will visit next and
// the way it walks. A removal moves any of them off the node it frees.
struct InterfaceControllerClass::PassCursor {
    Node* next;
    bool upward;
    PassCursor* outer;
};

InterfaceControllerClass::InterfaceControllerClass()
    : Renderable(10000, "InterfaceController"), Updateable(0, "InterfaceController") {
    TheInterfaceController = this;
}

InterfaceControllerClass::~InterfaceControllerClass() {
    while (top_) PopWindow();
    // Cleared after the windows are popped, so their OnPop and Close can still reach the stack,
    // and only if no later controller has taken the pointer.
    if (TheInterfaceController == this) TheInterfaceController = nullptr;
}

void InterfaceControllerClass::PushWindow(GameWindowClass* window, int32_t tag) {
    if (!window) return;
    Node* node = new Node{window, nullptr, nullptr};
    bool onTop = (window->GetFlags() & QV_UI::WindowOnTop) != 0;
    if (!top_ || onTop || !(top_->window->GetFlags() & QV_UI::WindowOnTop)) {
        node->below = top_;
        if (top_) top_->above = node;
        top_ = node;
    } else {
        // Finds the lowest window of the on-top run. With T1, T2 on top of A, pushing a plain B
        // gives T1, T2, B, A.
        Node* at = top_;
        while (at->below && (at->below->window->GetFlags() & QV_UI::WindowOnTop)) at = at->below;
        node->above = at;
        node->below = at->below;
        if (at->below) at->below->above = node;
        at->below = node;
    }
    // The node is linked and the tag set before Open, so an Open override can read its tag, and a
    // plain window it pushes lands above this one.
    window->SetTag(tag);
    if (!window->IsOpen()) window->Open();
    // Follows Open so that a close request left from an earlier showing cannot remove the window
    // at its first update.
    window->Reset();
    window->OnPush();
}

void InterfaceControllerClass::PopWindow() {
    if (top_) RemoveNode(top_);
}

bool InterfaceControllerClass::RemoveWindow(GameWindowClass* window) {
    for (Node* node = top_; node; node = node->below) {
        if (node->window == window) {
            RemoveNode(node);
            return true;
        }
    }
    return false;
}

// The window hears of its removal first, then its node leaves the stack;
// any pass moves off the node before it is freed.
void InterfaceControllerClass::RemoveNode(Node* node) {
    GameWindowClass* window = node->window;
    window->OnPop();
    // A window that keeps its gadgets stays open, so its next push skips Open.
    if (!window->KeepsGadgets()) window->Close();
    window->SetTag(0);
    // Done after OnPop and Close, which may themselves change the links. If a downward pass was to
    // visit B next and B goes, it continues with the node below B; an upward pass takes the one
    // above.
    for (PassCursor* pass = passes_; pass; pass = pass->outer)
        if (pass->next == node) pass->next = pass->upward ? node->above : node->below;
    if (node->above) node->above->below = node->below;
    else top_ = node->below;
    if (node->below) node->below->above = node->above;
    delete node;
    // A leaver that goes by itself is struck off, so pushing it again does not treat it as
    // leaving. When the last one goes, the pending end is dropped and a new EndSession can be
    // taken.
    std::erase(sessionLeavers_, window);
    if (sessionLeavers_.empty()) sessionNext_ = nullptr;
}

// Reads top_ anew each round, so a window pushed while another closes is removed as well.
void InterfaceControllerClass::CloseAllWindows() {
    while (top_) PopWindow();
}

void InterfaceControllerClass::ShowFirstScreen(GameWindowClass* firstScreen) {
    ModeScope mode(directRemoval_);
    GameWindowClass::LoadFadeBitmap();
    PushWindow(firstScreen, 0);
}

void InterfaceControllerClass::Shutdown() {
    ModeScope mode(directRemoval_);
    // The windows go first, while the fade bitmap they share is still loaded.
    CloseAllWindows();
    GameWindowClass::ReleaseFadeBitmap();
}

template <class Fn>
void InterfaceControllerClass::Walk(Node* from, bool upward, Fn fn) {
    PassCursor pass{nullptr, upward, passes_};
    passes_ = &pass;
    for (Node* node = from; node; node = pass.next) {
        // Chosen before the call, because fn may free the current node. A window pushed on top
        // during a downward walk waits for the next pass.
        pass.next = upward ? node->above : node->below;
        if (!fn(node->window)) break;
    }
    passes_ = pass.outer;
}

bool InterfaceControllerClass::HandleInput(float seconds) {
    bool taken = false;
    Walk(top_, false, [&](GameWindowClass* window) {
        // Read before the handler runs, since the handler may remove the window or change its
        // flags.
        bool through = !(window->GetFlags() & (QV_UI::WindowModal | QV_UI::WindowStopsInput));
        // A leaving window gets no input, yet its flags still shield the windows below it.
        if (LeavesWithSession(window)) return through;
        if (window->HandleInput(seconds)) {
            taken = true;
            return false;
        }
        return through;
    });
    // Stays false when a flag alone ended the walk; only a handler that returned true counts as
    // taking the input.
    return taken;
}

void InterfaceControllerClass::Render() {
    if (gfx::Device* device = QV_Util::DrawDevice()) device->LiftDrawCut();
    Node* bottom = top_;
    while (bottom && bottom->below) bottom = bottom->below;
    Walk(bottom, true, [](GameWindowClass* window) {
        window->Render();
        return true;
    });
}

void InterfaceControllerClass::OpenRows(int32_t& top, int32_t& bottom) {
    const int32_t frameTop = top, frameBottom = bottom;
    Walk(top_, false, [&](GameWindowClass* window) {
        int32_t bandTop = 0, bandBottom = 0;
        if (window->HidesRows(bandTop, bandBottom)) {
            // Bands are measured against the original frame edges. In a frame of 0 to 768, bands 0
            // to 100 and 600 to 768 leave 100 to 600, while a band 300 to 400 touches no edge and
            // changes nothing. One band over all rows leaves top 768 and bottom 0, an empty range.
            if (bandBottom >= frameBottom) bottom = std::min(bottom, bandTop);
            if (bandTop <= frameTop) top = std::max(top, bandBottom);
        }
        return true;
    });
}

bool InterfaceControllerClass::HidesFrame() {
    bool hidden = false;
    Walk(top_, false, [&](GameWindowClass* window) {
        hidden = hidden || window->HidesFrame();
        return !hidden;
    });
    return hidden;
}

void InterfaceControllerClass::Update(float seconds) {
    ModeScope mode(directRemoval_);
    bool leaverReached = false, countdownRuns = false;
    Walk(top_, false, [&](GameWindowClass* window) {
        uint32_t flags = window->GetFlags();
        if (LeavesWithSession(window)) {
            // Its own update would carry out what it chose before the end.
            leaverReached = true;
            // Must be read before the base update below, which clears the first-update flag.
            countdownRuns = countdownRuns || !window->IsFirstUpdate();
            window->GameWindowClass::Update(seconds);
        } else {
            window->Update(seconds);
        }
        return !(flags & QV_UI::WindowModal);
    });
    // Not while a window above holds them, nor in their first update.
    if (!leaverReached || !sessionNext_) return;
    if (countdownRuns) sessionCountdown_ -= seconds;
    // Runs after the walk, so this update's own pass is no longer on the stack being emptied. With
    // a countdown of 0 it happens in the first update that reaches a leaver; with 0.5 s against a
    // 0.4 s fade, about 0.1 s of black comes first.
    if (sessionCountdown_ <= 0.0f) LeaveEndedSession();
}

void InterfaceControllerClass::EndSession(GameWindowClass* next) {
    if (sessionNext_ || !next) return;
    std::vector<const GameWindowClass*> leavers;
    float countdown = 0.0f;
    Walk(top_, false, [&](GameWindowClass* window) {
        const QV_UI::SessionExit exit = window->EndSession();
        if (exit == QV_UI::SessionExit::Stays) return true;
        if (exit == QV_UI::SessionExit::FadesOut) {
            window->StartFade(1, QV_UI::kScreenFadeSeconds);
            // One fading window makes all the leavers wait for the full time, including those that
            // would go at once.
            countdown = QV_UI::kScreenLeaveSeconds;
        }
        leavers.push_back(window);
        return true;
    });
    // When every window stays, nothing is recorded and next is not pushed.
    if (leavers.empty()) return;
    sessionLeavers_ = std::move(leavers);
    sessionNext_ = next;
    sessionCountdown_ = countdown;
}

bool InterfaceControllerClass::LeavesWithSession(const GameWindowClass* window) const {
    return sessionNext_ && std::find(sessionLeavers_.begin(), sessionLeavers_.end(), window) != sessionLeavers_.end();
}

void InterfaceControllerClass::LeaveEndedSession() {
    // Copied first, because each removal in CloseAllWindows finds the leaver list empty and sets
    // sessionNext_ to null.
    GameWindowClass* next = sessionNext_;
    sessionNext_ = nullptr;
    sessionLeavers_.clear();
    CloseAllWindows();
    PushWindow(next, 0);
}

int32_t InterfaceControllerClass::GetWindowCount() const {
    int32_t count = 0;
    for (Node* node = top_; node; node = node->below) ++count;
    return count;
}

GameWindowClass* InterfaceControllerClass::GetWindow(int32_t fromTop) const {
    Node* node = top_;
    for (int32_t i = 0; node && i < fromTop; ++i) node = node->below;
    // Index 0 is the top window; a negative index or one past the bottom gives null.
    return fromTop >= 0 && node ? node->window : nullptr;
}

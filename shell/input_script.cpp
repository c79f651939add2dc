// The input script of the QOVA_INPUT_SCRIPT test switch.
#include "shell/input_script.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "input/input.h"
#include "win/paths.h"
#include "win/window_messages.h"

namespace {

// Reads a text of timed input events and plays them back into the game's input, tick by tick.
// Parsing checks the whole script before handing over any event. Load then prepares the waits,
// OnTrace counts the trace lines that match them, and Feed fires what is due. A wait whose line
// has not come holds back itself and everything behind it, so later events keep their spacing.
// Load must come before the other two, since it builds the tables they share.
constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;

// A whole decimal number within low and high.
bool Whole(const std::string& word, int low, int high, int& out) {
    // Nine digits at most keep stoi from overflowing: 999999999 still fits an int. Signs fail the
    // digit check below.
    if (word.empty() || word.size() > 9) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    out = std::stoi(word);
    return out >= low && out <= high;
}

struct KindName {
    const char* name;
    InputScriptEvent::Kind kind;
};
const KindName kKinds[] = {
    {"move", InputScriptEvent::Kind::Move},
    {"key-down", InputScriptEvent::Kind::KeyDown},
    {"key-up", InputScriptEvent::Kind::KeyUp},
    {"button-down", InputScriptEvent::Kind::ButtonDown},
    {"button-up", InputScriptEvent::Kind::ButtonUp},
    {"wait", InputScriptEvent::Kind::Wait},
    {"shot", InputScriptEvent::Kind::Shot},
};

// The rest of the line after the tick and the kind, blanks around it off.
std::string Rest(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    // Each round steps over one word and the blanks behind it. In "5 wait  battle begun " the
    // position goes 0, 2, 8, and the result is "battle begun". A line that ends early gives npos,
    // and so an empty text.
    for (int word = 0; word < 2 && at != std::string::npos; ++word)
        at = line.find_first_not_of(" \t", line.find_first_of(" \t", at));
    if (at == std::string::npos) return "";
    return line.substr(at, line.find_last_not_of(" \t") + 1 - at);
}

// A plain file name: no folder, nothing the shell or a path would read.
bool PlainName(const std::string& name) {
    // Refusing a leading dot also rules out "." and "..", which the character check alone would
    // let through.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

// One event line; false with the fault.
bool ParseLine(const std::string& line, InputScriptEvent& e, std::string& fault) {
    std::istringstream in(line);
    // Words the line lacks stay empty, which is how the checks below notice missing or surplus
    // ones.
    std::string tick, kind, a, b, extra;
    in >> tick >> kind >> a >> b >> extra;
    if (!Whole(tick, 0, 100000000, e.tick)) return (fault = "a tick of 0 or more first"), false;
    bool known = false;
    for (const KindName& k : kKinds)
        if (kind == k.name) e.kind = k.kind, known = true;
    if (!known) return (fault = "move, key-down, key-up, button-down, button-up, wait or shot after the tick"), false;
    // Handled apart because the awaited text may hold several words, which the split above would
    // break up.
    if (e.kind == InputScriptEvent::Kind::Wait) {
        e.text = Rest(line);
        if (e.text.empty()) return (fault = "a text to wait for"), false;
        return true;
    }
    if (e.kind == InputScriptEvent::Kind::Shot) {
        e.text = a;
        // A second word is refused, so the name cannot contain blanks.
        if (!PlainName(a) || !b.empty()) return (fault = "a plain file name for the shot"), false;
        return true;
    }
    if (e.kind == InputScriptEvent::Kind::Move) {
        if (!Whole(a, 0, kFrameWidth - 1, e.a) || !Whole(b, 0, kFrameHeight - 1, e.b) || !extra.empty())
            return (fault = "a position inside the 1024 x 768 frame"), false;
        return true;
    }
    const bool key = e.kind == InputScriptEvent::Kind::KeyDown || e.kind == InputScriptEvent::Kind::KeyUp;
    // The upper limit lets Feed narrow the code to uint8_t without changing it.
    if (key && (!Whole(a, 1, 255, e.a) || !b.empty())) return (fault = "a key code of 1 to 255"), false;
    if (!key && (!Whole(a, 0, 7, e.a) || !b.empty())) return (fault = "a button of 0 to 7"), false;
    return true;
}

}  // namespace

bool ParseInputScript(const std::string& text, std::vector<InputScriptEvent>& events, std::string& error) {
    // Collected aside, so a faulty script leaves the caller's events untouched.
    std::vector<InputScriptEvent> read;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Blank lines and # lines are skipped after being counted, so reported numbers match the
        // text.
        if (first == std::string::npos || line[first] == '#') continue;
        InputScriptEvent e;
        std::string fault;
        if (!ParseLine(line, e, fault)) {
            error = "line " + std::to_string(number) + ": " + fault + " is wanted";
            return false;
        }
        // Equal ticks are allowed, falling ones are not: Feed stops at the first event not yet due
        // and would fire an earlier one behind it late.
        if (!read.empty() && e.tick < read.back().tick) {
            error = "line " + std::to_string(number) + ": its tick goes back";
            return false;
        }
        read.push_back(e);
    }
    events = std::move(read);
    return true;
}

bool ReadInputScript(const std::string& path, std::vector<InputScriptEvent>& events, std::string& error) {
    // Binary mode may leave a carriage return at each line's end, which the parser strips. An
    // empty file is a valid script without events.
    FILE* file = win::FOpen(path, "rb");
    if (!file) {
        error = "cannot be read";
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return ParseInputScript(text, events, error);
}

void InputScriptPlayer::Load(std::vector<InputScriptEvent> events) {
    events_ = std::move(events);
    watched_.clear();
    text_.assign(events_.size(), 0);
    ordinal_.assign(events_.size(), 0);
    // Gives each wait the index of its text in watched_ and its turn among waits for that text.
    // Waits for A, B, A yield two watched texts, indices 0, 1, 0 and turns 1, 1, 2.
    for (size_t i = 0; i < events_.size(); ++i) {
        if (events_[i].kind != InputScriptEvent::Kind::Wait) continue;
        size_t w = 0;
        while (w < watched_.size() && watched_[w].text != events_[i].text) ++w;
        // Equal texts share one counter, which starts at 0, so lines traced before Load do not
        // count.
        if (w == watched_.size()) watched_.push_back({events_[i].text, 0});
        text_[i] = w;
        int ordinal = 1;
        for (size_t before = 0; before < i; ++before)
            if (events_[before].kind == InputScriptEvent::Kind::Wait && text_[before] == w) ++ordinal;
        ordinal_[i] = ordinal;
    }
    // Playback starts over from the first event, without any delay left from an earlier script.
    next_ = 0;
    delay_ = 0;
}

// One line can count for several watched texts, but adds at most one to each, however often the
// text occurs in it.
void InputScriptPlayer::OnTrace(const std::string& line) {
    // Counted as it comes, wait or not: the other game may be quicker than
    // the script that waits for what it did.
    for (Watched& w : watched_)
        if (line.find(w.text) != std::string::npos) ++w.lines;
}

void InputScriptPlayer::Feed(int tick, std::vector<std::string>& shots) {
    // Fires every event that is due, so several can fall in one tick, and skipped ticks are caught
    // up in order. The delay gathered by waits shifts all remaining events alike.
    for (; next_ < events_.size() && events_[next_].tick + delay_ <= tick; ++next_) {
        const InputScriptEvent& e = events_[next_];
        switch (e.kind) {
        case InputScriptEvent::Kind::Move: input::test::MoveCursor(e.a, e.b); break;
        case InputScriptEvent::Kind::KeyDown: input::test::PressKey(uint8_t(e.a)); break;
        case InputScriptEvent::Kind::KeyUp: input::test::ReleaseKey(uint8_t(e.a)); break;
        case InputScriptEvent::Kind::ButtonDown:
        case InputScriptEvent::Kind::ButtonUp: {
            const bool down = e.kind == InputScriptEvent::Kind::ButtonDown;
            // The middle button reaches the camera through the window.
            if (e.a == kMiddleButton) win::PostMiddleButton(down);
            else if (down) input::test::PressButton(e.a);
            else input::test::ReleaseButton(e.a);
            break;
        }
        // Only the name is handed back; saving the picture is up to the caller.
        case InputScriptEvent::Kind::Shot: shots.push_back(e.text); break;
        case InputScriptEvent::Kind::Wait:
            // The second wait for a text needs a second matching line. If enough lines have
            // already come, the wait passes at once and adds no delay.
            if (watched_[text_[next_]].lines < ordinal_[next_]) {
                // Held: everything after comes as late as the line does.
                delay_ = tick - e.tick + 1;
                return;
            }
            break;
        }
    }
}

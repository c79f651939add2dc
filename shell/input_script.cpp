// The input script of the QOVA_INPUT_SCRIPT test switch.
#include "shell/input_script.h"

#include <cstdio>
#include <sstream>

#include "input/input.h"
#include "win/paths.h"

namespace {

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;

// A whole decimal number within low and high.
bool Whole(const std::string& word, int low, int high, int& out) {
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
};

// One event line; false with the fault.
bool ParseLine(const std::string& line, InputScriptEvent& e, std::string& fault) {
    std::istringstream in(line);
    std::string tick, kind, a, b, extra;
    in >> tick >> kind >> a >> b >> extra;
    if (!Whole(tick, 0, 100000000, e.tick)) return (fault = "a tick of 0 or more first"), false;
    bool known = false;
    for (const KindName& k : kKinds)
        if (kind == k.name) e.kind = k.kind, known = true;
    if (!known) return (fault = "move, key-down, key-up, button-down or button-up after the tick"), false;
    if (e.kind == InputScriptEvent::Kind::Move) {
        if (!Whole(a, 0, kFrameWidth - 1, e.a) || !Whole(b, 0, kFrameHeight - 1, e.b) || !extra.empty())
            return (fault = "a position inside the 1024 x 768 frame"), false;
        return true;
    }
    const bool key = e.kind == InputScriptEvent::Kind::KeyDown || e.kind == InputScriptEvent::Kind::KeyUp;
    if (key && (!Whole(a, 1, 255, e.a) || !b.empty())) return (fault = "a key code of 1 to 255"), false;
    if (!key && (!Whole(a, 0, 7, e.a) || !b.empty())) return (fault = "a button of 0 to 7"), false;
    return true;
}

}  // namespace

bool ParseInputScript(const std::string& text, std::vector<InputScriptEvent>& events, std::string& error) {
    std::vector<InputScriptEvent> read;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        InputScriptEvent e;
        std::string fault;
        if (!ParseLine(line, e, fault)) {
            error = "line " + std::to_string(number) + ": " + fault + " is wanted";
            return false;
        }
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

void FeedInputScript(const std::vector<InputScriptEvent>& events, size_t& next, int tick) {
    for (; next < events.size() && events[next].tick <= tick; ++next) {
        const InputScriptEvent& e = events[next];
        switch (e.kind) {
        case InputScriptEvent::Kind::Move: input::test::MoveCursor(e.a, e.b); break;
        case InputScriptEvent::Kind::KeyDown: input::test::PressKey(uint8_t(e.a)); break;
        case InputScriptEvent::Kind::KeyUp: input::test::ReleaseKey(uint8_t(e.a)); break;
        case InputScriptEvent::Kind::ButtonDown: input::test::PressButton(e.a); break;
        case InputScriptEvent::Kind::ButtonUp: input::test::ReleaseButton(e.a); break;
        }
    }
}

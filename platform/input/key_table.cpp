// SDL scancodes to DirectInput key codes. Scancodes name key positions, so
// the table is the US layout whatever layout the system uses.
#include "input/input.h"
#include "input/sdl.h"

namespace input {

namespace {

// Translates SDL scancodes into the key codes that index the 256-byte key state. The pairs are the
// readable source; on the first lookup they are spread into an array indexed by scancode, and from
// then on each lookup is a range check and one read. A result of 0 means the key has no code, and
// OnKey ignores it. To support another key, add its pair here and, if needed, its constant in
// input.h.
struct Pair {
    SDL_Scancode scancode;
    uint8_t code;
};

// The order of the pairs does not matter, but a scancode should appear once, as a later pair would
// overwrite an earlier one. Two scancodes may share a code: the US backslash and the non-US hash
// key both give 0x2B. They then share one held state, so pressing the second while the first is
// down is no new press, and releasing either one releases the code.
constexpr Pair kPairs[] = {
    {SDL_SCANCODE_ESCAPE, key::Escape}, {SDL_SCANCODE_1, key::D1}, {SDL_SCANCODE_2, key::D2},
    {SDL_SCANCODE_3, key::D3}, {SDL_SCANCODE_4, key::D4}, {SDL_SCANCODE_5, key::D5},
    {SDL_SCANCODE_6, key::D6}, {SDL_SCANCODE_7, key::D7}, {SDL_SCANCODE_8, key::D8},
    {SDL_SCANCODE_9, key::D9}, {SDL_SCANCODE_0, key::D0}, {SDL_SCANCODE_MINUS, key::Minus},
    {SDL_SCANCODE_EQUALS, key::Equals}, {SDL_SCANCODE_BACKSPACE, key::Back},
    {SDL_SCANCODE_TAB, key::Tab}, {SDL_SCANCODE_Q, key::Q}, {SDL_SCANCODE_W, key::W},
    {SDL_SCANCODE_E, key::E}, {SDL_SCANCODE_R, key::R}, {SDL_SCANCODE_T, key::T},
    {SDL_SCANCODE_Y, key::Y}, {SDL_SCANCODE_U, key::U}, {SDL_SCANCODE_I, key::I},
    {SDL_SCANCODE_O, key::O}, {SDL_SCANCODE_P, key::P},
    {SDL_SCANCODE_LEFTBRACKET, key::LBracket}, {SDL_SCANCODE_RIGHTBRACKET, key::RBracket},
    {SDL_SCANCODE_RETURN, key::Return}, {SDL_SCANCODE_LCTRL, key::LControl},
    {SDL_SCANCODE_A, key::A}, {SDL_SCANCODE_S, key::S}, {SDL_SCANCODE_D, key::D},
    {SDL_SCANCODE_F, key::F}, {SDL_SCANCODE_G, key::G}, {SDL_SCANCODE_H, key::H},
    {SDL_SCANCODE_J, key::J}, {SDL_SCANCODE_K, key::K}, {SDL_SCANCODE_L, key::L},
    {SDL_SCANCODE_SEMICOLON, key::Semicolon}, {SDL_SCANCODE_APOSTROPHE, key::Apostrophe},
    {SDL_SCANCODE_GRAVE, key::Grave}, {SDL_SCANCODE_LSHIFT, key::LShift},
    {SDL_SCANCODE_BACKSLASH, key::Backslash}, {SDL_SCANCODE_NONUSHASH, key::Backslash},
    {SDL_SCANCODE_Z, key::Z}, {SDL_SCANCODE_X, key::X}, {SDL_SCANCODE_C, key::C},
    {SDL_SCANCODE_V, key::V}, {SDL_SCANCODE_B, key::B}, {SDL_SCANCODE_N, key::N},
    {SDL_SCANCODE_M, key::M}, {SDL_SCANCODE_COMMA, key::Comma},
    {SDL_SCANCODE_PERIOD, key::Period}, {SDL_SCANCODE_SLASH, key::Slash},
    {SDL_SCANCODE_RSHIFT, key::RShift}, {SDL_SCANCODE_KP_MULTIPLY, key::Multiply},
    {SDL_SCANCODE_LALT, key::LMenu}, {SDL_SCANCODE_SPACE, key::Space},
    {SDL_SCANCODE_CAPSLOCK, key::Capital}, {SDL_SCANCODE_F1, key::F1},
    {SDL_SCANCODE_F2, key::F2}, {SDL_SCANCODE_F3, key::F3}, {SDL_SCANCODE_F4, key::F4},
    {SDL_SCANCODE_F5, key::F5}, {SDL_SCANCODE_F6, key::F6}, {SDL_SCANCODE_F7, key::F7},
    {SDL_SCANCODE_F8, key::F8}, {SDL_SCANCODE_F9, key::F9}, {SDL_SCANCODE_F10, key::F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, key::NumLock}, {SDL_SCANCODE_SCROLLLOCK, key::Scroll},
    {SDL_SCANCODE_KP_7, key::Numpad7}, {SDL_SCANCODE_KP_8, key::Numpad8},
    {SDL_SCANCODE_KP_9, key::Numpad9}, {SDL_SCANCODE_KP_MINUS, key::Subtract},
    {SDL_SCANCODE_KP_4, key::Numpad4}, {SDL_SCANCODE_KP_5, key::Numpad5},
    {SDL_SCANCODE_KP_6, key::Numpad6}, {SDL_SCANCODE_KP_PLUS, key::Add},
    {SDL_SCANCODE_KP_1, key::Numpad1}, {SDL_SCANCODE_KP_2, key::Numpad2},
    {SDL_SCANCODE_KP_3, key::Numpad3}, {SDL_SCANCODE_KP_0, key::Numpad0},
    {SDL_SCANCODE_KP_PERIOD, key::Decimal}, {SDL_SCANCODE_NONUSBACKSLASH, key::Oem102},
    {SDL_SCANCODE_F11, key::F11}, {SDL_SCANCODE_F12, key::F12},
    {SDL_SCANCODE_F13, key::F13}, {SDL_SCANCODE_F14, key::F14},
    {SDL_SCANCODE_F15, key::F15}, {SDL_SCANCODE_KP_EQUALS, key::NumpadEquals},
    {SDL_SCANCODE_KP_ENTER, key::NumpadEnter}, {SDL_SCANCODE_RCTRL, key::RControl},
    {SDL_SCANCODE_KP_DIVIDE, key::Divide}, {SDL_SCANCODE_PRINTSCREEN, key::SysRq},
    {SDL_SCANCODE_RALT, key::RMenu}, {SDL_SCANCODE_PAUSE, key::Pause},
    {SDL_SCANCODE_HOME, key::Home}, {SDL_SCANCODE_UP, key::Up},
    {SDL_SCANCODE_PAGEUP, key::Prior}, {SDL_SCANCODE_LEFT, key::Left},
    {SDL_SCANCODE_RIGHT, key::Right}, {SDL_SCANCODE_END, key::End},
    {SDL_SCANCODE_DOWN, key::Down}, {SDL_SCANCODE_PAGEDOWN, key::Next},
    {SDL_SCANCODE_INSERT, key::Insert}, {SDL_SCANCODE_DELETE, key::Delete},
    {SDL_SCANCODE_LGUI, key::LWin}, {SDL_SCANCODE_RGUI, key::RWin},
    {SDL_SCANCODE_APPLICATION, key::Apps},
};

struct Table {
    // The zero fill matters: a scancode without a pair keeps 0, the value for no key. One byte an
    // entry is enough, since the largest code in use is 0xDD.
    uint8_t codes[SDL_NUM_SCANCODES] = {};
    Table() {
        // Turns the list into direct lookup. The main Enter key stores 0x1C at its scancode and
        // the keypad's stores 0x9C at another, so the two stay distinct.
        for (const Pair& p : kPairs) codes[p.scancode] = p.code;
    }
};

}  // namespace

uint8_t KeyFromScancode(int sdlScancode) {
    // Built once, on the first call, and only read afterwards; the language makes that first
    // construction happen once even with several threads calling.
    static const Table table;
    // The argument is a plain int, so both ends are checked before it is used as an index: -1 and
    // SDL_NUM_SCANCODES itself give 0, like a key with no code.
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return table.codes[sdlScancode];
}

}  // namespace input

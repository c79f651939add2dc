// The chat panel.
#include "battleui/chat_panel.h"

bool ChatPanel::IsTyping() {
    // stand-in: the panel is not built, so nobody types in it.
    return false;
}

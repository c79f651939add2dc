// The start-up video screen.
#include "screens/video_screen.h"

GameWindowClass* StartUpVideoScreen() {
    // stand-in: no screens are built; the stack starts empty.
    return nullptr;
}

#pragma once
// Start-up and shutdown of the utility library: the random service and the
// four default fonts.
#include "core/object.h"

namespace QV_Util {

// Seeds both counted generators from the millisecond clock when it is made;
// one instance lives between Initialize and Shutdown.
class Random : public Object {
    QV_DECLARE_CLASS(Random)

public:
    Random();
};

class Font2;

// Creates TheRandom, then the default fonts (Tahoma 5, 5 bold, 20, 20 bold)
// through the environment library's device; always true, even when a font
// cannot be made (its reference stays null).
bool Initialize();
// Releases the default fonts, shuts the font manager down and deletes
// TheRandom; the generators keep their state. Always true.
bool Shutdown();

}  // namespace QV_Util

extern QV_Util::Random* TheRandom;
// The default fonts; each holds one reference, null outside the library's life.
extern QV_Util::Font2* DefaultFont5;
extern QV_Util::Font2* DefaultFont5Bold;
extern QV_Util::Font2* DefaultFont20;
extern QV_Util::Font2* DefaultFont20Bold;

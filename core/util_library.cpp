// Utility library start-up and shutdown, and the random service object.
#include "core/util_library.h"

#include "core/font.h"
#include "core/random.h"
#include "win/clock.h"

QV_Util::Random* TheRandom = nullptr;
QV_Util::Font2* DefaultFont5 = nullptr;
QV_Util::Font2* DefaultFont5Bold = nullptr;
QV_Util::Font2* DefaultFont20 = nullptr;
QV_Util::Font2* DefaultFont20Bold = nullptr;

namespace QV_Util {

namespace {

// Stores font in a global reference: takes one reference, releases the old.
void Hold(Font2*& slot, Font2* font) {
    if (slot == font) return;
    if (font) font->AddRef();
    if (slot) slot->Release();
    slot = font;
}

}  // namespace

QV_DEFINE_CLASS(Random, "Random", Object)

Random::Random() {
    // Two readings: the kit takes the first, the C generator the second.
    uint32_t first = static_cast<uint32_t>(win::GetTimeMs());
    uint32_t second = static_cast<uint32_t>(win::GetTimeMs());
    SeedCrtRand(second);
    SeedKitRand(first);
}

bool Initialize() {
    delete TheRandom;
    TheRandom = new Random();
    // A font that cannot be made leaves its reference null.
    Hold(DefaultFont5, Font2::GetFont(String("Tahoma"), 5, 0));
    Hold(DefaultFont5Bold, Font2::GetFont(String("Tahoma"), 5, FontBold));
    Hold(DefaultFont20, Font2::GetFont(String("Tahoma"), 20, 0));
    Hold(DefaultFont20Bold, Font2::GetFont(String("Tahoma"), 20, FontBold));
    return true;
}

bool Shutdown() {
    Hold(DefaultFont5, nullptr);
    Hold(DefaultFont5Bold, nullptr);
    Hold(DefaultFont20, nullptr);
    Hold(DefaultFont20Bold, nullptr);
    Font2::ShutdownManager();
    delete TheRandom;
    TheRandom = nullptr;
    return true;
}

}  // namespace QV_Util

// Utility library start-up and shutdown, and the random service object.
#include "core/util_library.h"

#include "core/random.h"
#include "win/clock.h"

QV_Util::Random* TheRandom = nullptr;

namespace QV_Util {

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
    // The four default fonts (Tahoma 5, 5 bold, 20, 20 bold) are made here
    // once the font code exists.
    return true;
}

bool Shutdown() {
    // The default fonts are released here, before the font manager shuts
    // down, once the font code exists.
    delete TheRandom;
    TheRandom = nullptr;
    return true;
}

}  // namespace QV_Util

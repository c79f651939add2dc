// Counted random draws over the C-runtime-style and the kit generators.
#include "core/random.h"

#include "kit/random.h"

// Runs two separate generators, with a counter for the draws taken through each Draw function.
// DisplayRandom shares the CRT formula but keeps its own state and count, so it moves neither.
uint64_t RandDrawCount = 0;
uint64_t KitRandomDrawCount = 0;

namespace {
uint32_t g_crtState = 1;

int NextCrt(uint32_t& state) {
    // Unsigned wrap-around is part of the formula. State 1 becomes 2745024, and its bits 16-30
    // give 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
}
}  // namespace

void CrtSrand(uint32_t seed) { g_crtState = seed; }

int CrtRand() { return NextCrt(g_crtState); }

uint32_t CrtRandState() { return g_crtState; }

int DrawCrtRand() {
    ++RandDrawCount;
    return CrtRand();
}

uint32_t DrawKitRand() {
    ++KitRandomDrawCount;
    return kit::Random();
}

int DisplayRandom::Draw() {
    ++draws_;
    return NextCrt(state_);
}

void SeedCrtRand(uint32_t seed) {
    CrtSrand(seed);
    RandDrawCount = 0;
}

void SeedKitRand(uint32_t seed) {
    kit::RandomSeed(seed);
    KitRandomDrawCount = 0;
}

namespace {
int g_order[RandomOrderCapacity];
}

const int* make_random_order(int n) {
    if (n <= 0 || n > RandomOrderCapacity) return g_order;
    int work[RandomOrderCapacity];
    for (int i = 0; i < n; ++i) work[i] = i;
    for (int out = 0; out < n; ++out) {
        for (;;) {
            int pick = DrawCrtRand() % n;
            // A slot already taken costs another counted draw, so a permutation uses at least n
            // draws and often more; removing the retries would shift every later draw.
            if (work[pick] == -1) continue;
            g_order[out] = work[pick];
            work[pick] = -1;
            break;
        }
    }
    return g_order;
}

#pragma once
// Counted random draws. Both machines of a two-player game must take the
// same draws in the same order, so game code draws only through DrawCrtRand
// and DrawKitRand, which count every draw. Seeding zeroes the counters.
// What is only drawn on screen draws from a DisplayRandom of its own.
#include <cstdint>

// Draws taken from each generator since it was last seeded.
extern uint64_t RandDrawCount;
extern uint64_t KitRandomDrawCount;

// The C-runtime-style generator: state = state * 214013 + 2531011, result
// bits 16-30 (0..32767). Raw calls, no counting.
void CrtSrand(uint32_t seed);
int CrtRand();
// The generator's state word, for the battle's state hash.
uint32_t CrtRandState();

// Counted draws: add 1 to the counter, then draw.
int DrawCrtRand();
uint32_t DrawKitRand();

// Seed both generators and zero both counters (start-up and the network
// seed event do this).
void SeedCrtRand(uint32_t seed);
void SeedKitRand(uint32_t seed);

// A generator for what only the drawing shows: the C-runtime-style formula
// over a state of its own, which no seed event resets and no state hash
// reads, so one machine may draw from it and the other not and their
// lock-step generators stay alike. Display only: not for lock-step code.
class DisplayRandom {
public:
    // 1, as the C run time starts before anything seeds it.
    explicit DisplayRandom(uint32_t seed = 1) : state_(seed) {}
    // 0..32767.
    int Draw();
    // Draws taken since it was made.
    uint64_t DrawCount() const { return draws_; }

private:
    uint32_t state_;
    uint64_t draws_ = 0;
};

// Capacity of the order table of make_random_order.
constexpr int RandomOrderCapacity = 500;
// Fills the process-wide order table with a permutation of 0..n-1 drawn from
// the counted C-runtime generator and returns it. The table is left as it
// was for n <= 0 and for n above its 500 entries.
const int* make_random_order(int n);

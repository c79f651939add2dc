#pragma once
// Counted random draws. Both machines of a two-player game must take the
// same draws in the same order, so game code draws only through DrawCrtRand
// and DrawKitRand, which count every draw. Seeding zeroes the counters.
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

// Capacity of the order table of make_random_order.
constexpr int RandomOrderCapacity = 500;
// Fills the process-wide order table with a permutation of 0..n-1 drawn from
// the counted C-runtime generator and returns it. The table is left as it
// was for n <= 0 and for n above its 500 entries.
const int* make_random_order(int n);

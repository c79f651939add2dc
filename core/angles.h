#pragma once
// Angle constants, named once. Floats, as the game's formulas use them.
// Degrees per radian comes in two values one bit apart: 180/pi rounded
// once, and 180 over the float pi; each formula keeps the one it has.
constexpr float Pi = 3.14159265358979f;
constexpr float TwoPi = 2.0f * Pi;
constexpr float HalfPi = Pi / 2.0f;
constexpr float QuarterPi = Pi / 4.0f;
constexpr float RadiansPerDegree = Pi / 180.0f;
constexpr float DegreesPerRadian = 57.29578f;
constexpr float DegreesPerRadianLow = 180.0f / Pi;
// The same in double precision, for the sector arcs' sines, the sky's ring
// and the tools' waves.
constexpr double PiExact = 3.14159265358979323846;
constexpr double RadiansPerDegreeExact = 0.017453292519943295;

static_assert(RadiansPerDegree == 0.017453292f && DegreesPerRadianLow == 57.295776f && TwoPi == 6.2831855f &&
              HalfPi == 1.5707964f && QuarterPi == 0.7853982f);

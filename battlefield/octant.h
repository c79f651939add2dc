#pragma once
// The compass octant of a heading: the cover map, the path finder and unit
// motion split directions at odd multiples of pi/8.

// Heading in radians, 0 to 2 pi (0 along -z, growing toward +x) -> 0-7.
// Octant 0 holds headings up to pi/8 and from 15 pi/8 on; each bound
// belongs to the lower octant.
int angle_to_octant(float angle);

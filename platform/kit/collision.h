#pragma once
// The box query over a geometry's collision tree.
#include <cstdint>

#include "kit/math.h"

namespace kit {

class Geometry;

// Called once per triangle of every leaf the box reaches (a triangle may come
// more than once when leaves share it); returning false stops the query.
using CollisionTriangleCallback = bool (*)(int triangle_index, void* data);

// Descends from the start node: the box goes left when its smallest
// coordinate along the split's axis is below the left part's largest, right
// when its largest is at least the right part's smallest (both when both
// hold). Without a tree every triangle is reported. False when the callback
// stopped the query or the tree is damaged.
bool ForAllTrianglesInBox(const Geometry& geometry, const BBox& box, CollisionTriangleCallback callback,
                          void* data);

}  // namespace kit

#pragma once
// CPU skinning: each vertex follows up to four bones of the animation
// hierarchy bound to its atomic, by weight.
//
// A bone's placement matrix is its inverse bone matrix (model space to the
// bone's rest space) times the hierarchy's posed node matrix, so a vertex at
// rest stays where it is when the hierarchy holds the rest pose. Skinned
// positions are in the space of the node matrices (world space unless the
// hierarchy uses kHierarchyLocalSpace); the drawing layer draws them with no
// further world matrix.
#include <vector>

#include "kit/math.h"

namespace kit {

class AnimHierarchy;
class Atomic;
class Geometry;

// Fills positions (and normals when asked and present) from morph target 0.
// Weights that are 0, and bones beyond the skin or the hierarchy, are
// skipped; a vertex with no weight left keeps its model-space value. False
// when the geometry has no skin or the hierarchy has no matrices.
bool SkinVertices(const Geometry& geometry, const AnimHierarchy& hierarchy, std::vector<V3d>& positions,
                  std::vector<V3d>* normals);
// The same for an atomic with its bound hierarchy (Atomic::hierarchy).
bool SkinAtomic(const Atomic& atomic, std::vector<V3d>& positions, std::vector<V3d>* normals);

}  // namespace kit

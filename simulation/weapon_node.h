#pragma once
// Where an infantryman's weapon stands: the weapon node of his model as the
// battle posed it, the muzzle his shots leave from.
#include "environment/geometry.h"

class soldier;

// World position of the infantry model's weapon node; false, point
// untouched, when the model has none (crew, vehicles, a model without the
// node).
bool get_weapon_node_position(Vec3& point, const soldier& unit);

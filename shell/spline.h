#pragma once
// Placement along a kit spline, for the per-tick unit model update.
namespace kit { class Spline; struct Matrix; }

// False when the spline or the matrix is missing; otherwise the matrix is
// the position and orientation at t along the spline's smooth path, up
// (0, 1, 0).
bool GetSplineMatrix(kit::Matrix* matrix, const kit::Spline* spline, float t);

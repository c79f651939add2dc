// Placement along a kit spline.
#include "shell/spline.h"

#include "kit/spline.h"

bool GetSplineMatrix(kit::Matrix* matrix, const kit::Spline* spline, float t) {
    if (!spline || !matrix) return false;
    *matrix = spline->MatrixAt(t, kit::V3d(0, 1, 0));
    return true;
}

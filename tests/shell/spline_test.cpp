/*
 * Checks that GetSplineMatrix returns false for a null matrix or spline, and that halfway from x 0
 * to 10 it gives position 5, facing along x.
 */
#include <gtest/gtest.h>

#include "kit/spline.h"
#include "shell/spline.h"

namespace {

TEST(SplineMatrix, PlacesAlongTheSplineAndRefusesMissingArguments) {
    kit::Spline* spline = kit::Spline::Create({{0, 0, 0}, {10, 0, 0}});
    kit::Matrix m;
    EXPECT_FALSE(GetSplineMatrix(nullptr, spline, 0.5f));
    EXPECT_FALSE(GetSplineMatrix(&m, nullptr, 0.5f));
    ASSERT_TRUE(GetSplineMatrix(&m, spline, 0.5f));
    EXPECT_NEAR(m.pos.x, 5.0f, 1e-4f);
    EXPECT_NEAR(m.at.x, 1.0f, 1e-4f);
    EXPECT_NEAR(m.up.y, 1.0f, 1e-4f);
    kit::Spline::Destroy(spline);
}

}  // namespace

// The three planar distances: which differences are truncated, and that
// height plays no part.
#include "simulation/distances.h"

#include <gtest/gtest.h>

TEST(ChebyshevDistance, TruncatesAsEachFormSays) {
    struct Case {
        Vec3 a, b;
        float distance;  // only z truncated
        int whole;       // both differences truncated
    };
    const Case cases[] = {
        // z decides: -2.7 counts as 2 in both forms.
        {{0.25f, 5.0f, 0.25f}, {-1.25f, 90.0f, 2.95f}, 2.0f, 2},
        // x decides and keeps its fraction in the float form.
        {{3.75f, 0.0f, 1.0f}, {0.5f, 0.0f, -1.9f}, 3.25f, 3},
        // z's 1.9 counts as 1, so x's 1.5 decides the float form.
        {{0.0f, 0.0f, 0.0f}, {1.5f, -40.0f, -1.9f}, 1.5f, 1},
        // Differences, not coordinates: 0.9 - (-0.9) is 1.8, cut to 1;
        // 2.4 - (-0.7) is 3.1, cut to 3 (cut coordinates would give 0 and 2).
        {{0.9f, 0.0f, 2.4f}, {-0.9f, 0.0f, -0.7f}, 3.0f, 3},
        {{-0.9f, 0.0f, -0.7f}, {0.9f, 0.0f, 2.4f}, 3.0f, 3},
        // The same with x deciding: 2.5 - (-0.75) is 3.25, cut to 3 (cut
        // coordinates would give 2).
        {{2.5f, 0.0f, 0.5f}, {-0.75f, 0.0f, -0.25f}, 3.25f, 3},
        // Below one in z: nothing, however close to one.
        {{10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 10.99f}, 0.0f, 0},
        {{10.0f, 0.0f, 10.0f}, {10.5f, 0.0f, 10.99f}, 0.5f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(chebyshev_distance(c.a, c.b), c.distance)
            << "(" << c.a.x << ", " << c.a.z << ") to (" << c.b.x << ", " << c.b.z << ")";
        EXPECT_EQ(chebyshev_distance_int(c.a, c.b), c.whole)
            << "(" << c.a.x << ", " << c.a.z << ") to (" << c.b.x << ", " << c.b.z << ")";
    }
}

TEST(ChebyshevDistance, Cells) {
    EXPECT_EQ(chebyshev_cell_distance(3, -4, -2, 1), 5);
    EXPECT_EQ(chebyshev_cell_distance(0, 0, -7, 2), 7);
    EXPECT_EQ(chebyshev_cell_distance(-7, 2, 0, 0), 7);
    EXPECT_EQ(chebyshev_cell_distance(4, 9, 4, 9), 0);
    EXPECT_EQ(chebyshev_cell_distance(1, 0, 0, -6), 6);
}

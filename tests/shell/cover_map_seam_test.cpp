// The game's cover-map seam where no frame can be drawn: a tool or a test
// that computes a world's cover runs it windowless.
#include <gtest/gtest.h>

#include <string>

#include "battlefield/cover_map.h"
#include "battlefield/small_map.h"
#include "shell/cover_map_seam.h"
#include "win/debug.h"

namespace {

TEST(CoverMapSeam, AWindowlessComputationClearsNoCamera) {
    win::DebugOutputCapture output;
    SetCoverMapSeam(&TheGameCoverMapSeam);
    SmallMap m(4);
    m.Build();
    TheTerrainMap = &m.map;
    CoverMapClass cover;
    ASSERT_TRUE(cover.Allocate());
    EXPECT_TRUE(cover.LoadOrCompute());
    cover.Free();
    TheTerrainMap = nullptr;
    SetCoverMapSeam(nullptr);

    // The four rows were computed, and not one frame was asked for.
    EXPECT_NE(output.Text().find("on line 12\n"), std::string::npos) << output.Text();
    EXPECT_EQ(output.Text().find("CameraClear"), std::string::npos) << output.Text();
}

}  // namespace

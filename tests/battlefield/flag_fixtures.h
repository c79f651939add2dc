#pragma once
// A scratch installation holding small flag and debris models, each with an
// animation whose length tells it apart.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "modelfiles/modelfiles.h"
#include "tools/lib/model_recipe.h"
#include "win/paths.h"

namespace flag_test {

// A pole and a cloth on one animated node; boxes extra pieces.
inline std::string ModelRecipe(int boxes) {
    std::string recipe = "frame root\nframe cloth parent=root pos=0,2,0 node=1\nhierarchy cloth\n";
    for (int k = 0; k < boxes; ++k)
        recipe += "box b" + std::to_string(k) + " frame=root size=0.2,0.2,0.2 at=" + std::to_string(k) +
                  ",2,0 skin=cloth\n";
    return recipe;
}

inline std::string AnimationRecipe(float duration) {
    std::string d = std::to_string(duration);
    return "animation duration=" + d + "\nkey 0 time=0 pos=0,2,0\nkey 0 time=" + d + " pos=0,3,0\n";
}

inline void WriteModel(const std::filesystem::path& path, int boxes) {
    modelfiles::ClumpRecord record;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseModelRecipe(ModelRecipe(boxes), record, error)) << error;
    ASSERT_TRUE(modelfiles::WriteClumpFile(path.string(), record));
}

inline void WriteAnimation(const std::filesystem::path& path, float duration) {
    modelfiles::AnimationRecord record;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseAnimationRecipe(AnimationRecipe(duration), record, error)) << error;
    ASSERT_TRUE(modelfiles::WriteAnimationRecordFile(path.string(), record));
}

// A fresh folder made the installation for the test's life, named after the
// test, since tests run side by side.
class ScratchInstallation {
public:
    explicit ScratchInstallation(const std::string& name)
        : folder_(std::filesystem::path(testing::TempDir()) /
                  (name + "_" + testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "models" / "vflags");
        ::setenv("QOVA_INSTALL_PATH", folder_.c_str(), 1);
        win::ClearPathCache();
    }
    ~ScratchInstallation() {
        ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path Flags() const { return folder_ / "models" / "vflags"; }

private:
    std::filesystem::path folder_;
};

}  // namespace flag_test

// The options steps of start-up and shutdown: the record read from the
// installation folder, the texture quality following it, the record saved
// and released at the end.
#include "battle/game_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "battle/options.h"
#include "core/archive.h"
#include "core/demo_installation.h"
#include "core/resident_pages.h"
#include "core/texture.h"
#include "shell/battle_seam.h"
#include "simulation/battle_messages.h"
#include "simulation/unit_behaviour_tables.h"
#include "temp_installation.h"
#include "win/message_box.h"

namespace {

class GameData : public TempInstallation {
protected:
    void SetUp() override {
        TempInstallation::SetUp();
        CopyDemoInstallation(install_.Path());
        SetBattleLockStep(&steps_);
    }
    void TearDown() override {
        SetBattleLockStep(nullptr);
        TempInstallation::TearDown();
    }
    // The data load reads the turn durations through the game's steps.
    GameBattleLockStep steps_;
    win::MessageBoxCapture boxes_;
};

TEST_F(GameData, OptionsAreReadAtStartUpAndSavedAtShutdown) {
    QV_AI::AIOptionsC stored;
    stored.player_name = "Ivan";
    stored.texture_detail = 0;
    stored.camera_min_height = 1;
    QV_Util::Archive file;
    file.Add(new QV_AI::AIOptionsC(stored));
    ASSERT_TRUE(file.WriteFile(install_.File("options.sav").c_str()));
    std::filesystem::create_directories(install_.Path() / "textureslr");
    std::ofstream(install_.File("textureslr/only.bmp")) << "x";

    // An earlier record is released (one of its two references here).
    auto* earlier = new QV_AI::AIOptionsC;
    earlier->AddRef();
    earlier->AddRef();
    TheOptions = earlier;

    for (QV_Util::String& text : BattleTexts) text = QV_Util::String();
    init_game_data();
    for (const win::MessageBoxRecord& box : boxes_.Boxes()) ADD_FAILURE() << box.text;
    // The battle messages' texts are read with the data.
    EXPECT_EQ(BattleTexts[0], QV_Util::String("Allied"));
    EXPECT_EQ(BattleTexts[262 - 222], QV_Util::String("has triggered a mine!"));
    EXPECT_EQ(earlier->GetRefCount(), 1);
    earlier->Release();
    ASSERT_NE(TheOptions, nullptr);
    ASSERT_NE(TheOptions, earlier);
    EXPECT_EQ(TheOptions->player_name, QV_Util::String("Ivan"));
    EXPECT_EQ(TheOptions->camera_min_height, 2);
    // Texture detail 0 takes textures from the low-resolution folders.
    QV_Util::String name = "only.bmp";
    EXPECT_TRUE(QV_Util::Texture::LocateFile(name));
    EXPECT_EQ(name, QV_Util::String("textureslr\\only.bmp"));

    TheOptions->player_name = "Sasha";
    release_game_data();
    EXPECT_EQ(TheOptions, nullptr);
    name = "only.bmp";
    EXPECT_FALSE(QV_Util::Texture::LocateFile(name));
    QV_AI::AIOptionsC back;
    back.Load();
    EXPECT_EQ(back.player_name, QV_Util::String("Sasha"));
    EXPECT_EQ(back.texture_detail, 0);
    EXPECT_EQ(back.camera_min_height, 2);
}

// The 200,000-entry fire-effect table reads as zeros but holds no memory
// until something writes it: at most its two edge pages are resident.
TEST_F(GameData, TheFireEffectTableTakesNoMemoryUntilWritten) {
    init_game_data();
    ASSERT_NE(FireEffectTable, nullptr);
    EXPECT_EQ(FireEffectTable[0].kind, 0);
    EXPECT_EQ(FireEffectTable[FireEffectEntries - 1].values[3], 0.0f);
    EXPECT_LE(ResidentPages(FireEffectTable, FireEffectEntries * sizeof(fire_effect_entry)), 2);
    release_game_data();
}

// The start-up data lives from init to release and can be made again: the
// fire-effect table and the options record with it, the record written to
// "options.sav" on the way out.
TEST_F(GameData, GameDataIsMadeAgainAfterItsRelease) {
    for (const char* name : {"Olga", "Pavel"}) {
        init_game_data();
        ASSERT_NE(FireEffectTable, nullptr);
        EXPECT_EQ(FireEffectTable[FireEffectEntries - 1].kind, 0);
        ASSERT_NE(TheOptions, nullptr);
        TheOptions->player_name = name;
        release_game_data();
        EXPECT_EQ(FireEffectTable, nullptr);
        EXPECT_EQ(TheOptions, nullptr);
        QV_AI::AIOptionsC back;
        back.Load();
        EXPECT_EQ(back.player_name, QV_Util::String(name));
    }
    for (const win::MessageBoxRecord& box : boxes_.Boxes()) ADD_FAILURE() << box.text;
}

}  // namespace

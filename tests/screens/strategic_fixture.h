#pragma once
// What the strategic map and map view tests stand on: a temporary
// installation (the built one but for its "game" folder, which each test
// fills with battles, operations and campaigns of its own), the data bases,
// the options of a saved operation, the two players of a single battle, and
// the texts drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/data_bases.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/counted_ref.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screens_rig.h"
#include "ui/drawing.h"
#include "win/paths.h"

class StrategicFixture : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_TRUE(folder_.Ok());
        UseInstallationWithEmptyGameFolders(folder_.Path());
        load_data_bases();
        options_.SetDefaults();
        options_.game_mode = 1;
        options_.save_name = QV_Util::String("mine");
        TheOptions = &options_;
        QAI::CPlayerManager::CreatePlayers();
        QAI::CPlayerManager::SetupSinglePlayer();
        SetLocalSide(0);
        texts().clear();
        QV_UI::SetTextRecorder(&RecordText);
    }
    void TearDown() override {
        stack->CloseAllWindows();
        destroy_battle();
        QV_GameSystem::SetCurrentCampaign(nullptr);
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
        QV_UI::SetTextRecorder(nullptr);
        TheOptions = nullptr;
        free_data_base_tables();
        ScreensTest::TearDown();
    }

    static void SetLocalSide(int side) {
        QAI::CPlayerManager::SetPlayerSide(0, side);
        QAI::CPlayerManager::SetPlayerSide(1, 1 - side);
    }

    void Write(const std::string& path, const std::string& text) {
        std::ofstream(folder_.Path() / "game" / path) << text;
        win::ClearPathCache();
    }
    // A valid battle on a world of the given file name: side 0 has two
    // groups (types 1001, 1002), one reserve (1004) and 200 points; side 1
    // one group (13001), two reserves (13004) and 180 points.
    void WriteBattle(const std::string& name, const std::string& world) {
        Write("battles/" + name + ".btl",
              "[Environment]\nWORLDFILE = \"models\\world\\" + world +
                  ".wld\"\n"
                  "[GROUPS_0]\nNUM_GROUPS = 2\nGROUP_ID_0 = 1001\nGROUP_ID_1 = 1002\nNUM_RESERVE = 1\n"
                  "RESERVE_ID_0 = 1004\n"
                  "[GROUPS_1]\nNUM_GROUPS = 1\nGROUP_ID_0 = 13001\nNUM_RESERVE = 2\nRESERVE_ID_0 = 13004\n"
                  "RESERVE_ID_1 = 13004\n"
                  "[CONTROL_0]\nNUM_CONTROL = 1\nLOCATION_0 = <5 0 5>\n"
                  "[CONTROL_1]\nNUM_CONTROL = 1\nLOCATION_0 = <48 0 48>\n"
                  "[MISCELLANEOUS]\nPURCHASE_POINTS_0 = 200\nPURCHASE_POINTS_1 = 180\n"
                  "[BRIEFING_TEXT]\nBRIEFING_0 = \"Allied orders for " +
                  world + ".\"\nBRIEFING_1 = \"Axis orders for " + world + ".\"\n[END_OF_FILE]\n");
    }
    // An operation of these battles, each leading to the next whatever its
    // outcome.
    void WriteOperation(const std::string& name, const std::vector<std::string>& battles) {
        std::string text = "[BATTLES]\nNUMBER_OF_BATTLES = " + std::to_string(battles.size()) + "\n";
        for (size_t i = 0; i < battles.size(); ++i) {
            const int next = i + 1 < battles.size() ? int(i + 1) : -1;
            text += "[BATTLE_" + std::to_string(i) + "]\nFILENAME = \"game\\battles\\" + battles[i] + ".btl\"\n";
            for (int link = 0; link < 5; ++link)
                text += "LINK_" + std::to_string(link) + " = " + std::to_string(next) + "\n";
        }
        Write("operations/" + name + ".op", text);
    }
    // The operation file becomes the current campaign; false when it does
    // not load.
    bool UseOperation(const std::string& name) {
        QV_Util::Ref<QV_GameSystem::Campaign> loaded(QV_GameSystem::Campaign::LoadOperation(
            QV_Util::String(("game\\operations\\" + name + ".op").c_str()), 1));
        QV_GameSystem::SetCurrentCampaign(loaded.Get());
        return loaded && loaded->IsValid();
    }

    static std::vector<QV_UI::DrawnText>& texts() {
        static std::vector<QV_UI::DrawnText> drawn;
        return drawn;
    }
    static void RecordText(const QV_UI::DrawnText& drawn) { texts().push_back(drawn); }

    TempFolder folder_;
    QV_AI::AIOptionsC options_;
};

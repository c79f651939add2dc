// The strategic map over the fake devices, on operations and campaigns of
// the test's own: the markers of recorded results and of the current
// battle, the players' preparation at each opening, the briefing popup and
// the ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/group_list.h"
#include "battleui/in_game_briefing_screen.h"
#include "core/archive.h"
#include "core/bitmap.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "screens/strategic_screen.h"
#include "screens/task_force_screen.h"
#include "tests/screens/strategic_fixture.h"
#include "ui/text_edit.h"

namespace {

using S = StrategicScreen;
using QAI::CPlayerManager;

class StrategicScreenTest : public StrategicFixture {
protected:
    S& Screen() { return S::Get(); }
    QV_UI::Gadget& Gadget(int id) { return *Screen().GetGadget(id); }
    void Open() {
        stack->PushWindow(&Screen(), 0);
        for (int i = 0; i < 8; ++i) Tick();
    }
    void ClickGadget(int id) {
        const QV_UI::Rect& r = Gadget(id).GetRect();
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    bool Pushed(const std::string& screen) {
        for (const std::string& line : Lines())
            if (line.rfind("screen " + screen, 0) == 0) return true;
        return false;
    }
    static std::string Picture(const QV_UI::Gadget& g) {
        const QV_Util::Bitmap* b = g.GetImage(0);
        if (!b) return "";
        const std::string name = b->fileName.GetNarrow();
        const size_t slash = name.find_last_of("\\/");
        return slash == std::string::npos ? name : name.substr(slash + 1);
    }
    static std::vector<int> Rect(const QV_UI::Gadget& g) {
        const QV_UI::Rect& r = g.GetRect();
        return {r.left, r.top, r.right, r.bottom};
    }
    // A player's lists and points, for comparing openings.
    struct Held {
        int forces, reserves, points;
        std::string name;
        bool operator==(const Held&) const = default;
    };
    static Held Player(int index) {
        return {CPlayerManager::GetPlayerForceList(index).GetTotalCount(),
                CPlayerManager::GetPlayerReserveList(index).GetTotalCount(), CPlayerManager::GetPlayerPoints(index),
                CPlayerManager::GetPlayerName(index)};
    }
    // The players as the save of a campaign holds them: named, each with
    // `groups` groups of type 1003 (side 0) or 13003 (side 1), one reserve
    // and 500 points; written where the options put the save.
    void WriteSavedPlayers(int groups) {
        for (int i = 0; i < 2; ++i) {
            QAI::GroupList force, reserve;
            const int type = find_group_type(i == 0 ? 1003 : 13003);
            for (int g = 0; g < groups; ++g) force.Add(type);
            reserve.Add(type);
            CPlayerManager::SetPlayerForceList(i, force);
            CPlayerManager::SetPlayerReserveList(i, reserve);
            CPlayerManager::SetPlayerPoints(i, 500);
            CPlayerManager::SetPlayerName(i, "saved " + std::to_string(i));
        }
        QV_Util::Archive save;
        ASSERT_TRUE(CPlayerManager::WritePlayers(save));
        ASSERT_TRUE(save.WriteFile(options_.GetSavePath()));
        // The players of this run differ from the save's.
        for (int i = 0; i < 2; ++i) {
            CPlayerManager::SetPlayerForceList(i, QAI::GroupList());
            CPlayerManager::SetPlayerReserveList(i, QAI::GroupList());
            CPlayerManager::SetPlayerPoints(i, 7);
            CPlayerManager::SetPlayerName(i, "fresh " + std::to_string(i));
        }
    }
};

// Results on worlds 0, 20 and 40, the current battle on world 38, whose two
// markers are not the usual offset apart.
TEST_F(StrategicScreenTest, RecordedResultsAndTheCurrentBattleShowAtTheirWorldsPlaces) {
    WriteBattle("w00", "l' Abbaye Blanche");
    WriteBattle("w20", "St Come du Mont");
    WriteBattle("w40", "Merderet");
    WriteBattle("w38", "Courseulles");
    WriteOperation("four", {"w00", "w20", "w40", "w38"});
    struct Case {
        int outcomes[3];
        const char* pictures[3];
    };
    const Case cases[] = {
        {{0, 2, 4}, {"Allied_Marker.bmp", "Draw_Marker.bmp", "Axis_Marker.bmp"}},
        {{1, 2, 3}, {"Allied_Marker.bmp", "Draw_Marker.bmp", "Axis_Marker.bmp"}},
        {{4, 3, 1}, {"Axis_Marker.bmp", "Axis_Marker.bmp", "Allied_Marker.bmp"}},
    };
    const std::vector<int> places[3] = {{359, 605, 388, 636}, {279, 339, 308, 370}, {233, 322, 262, 353}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcomes[0]);
        ASSERT_TRUE(UseOperation("four"));
        for (int outcome : c.outcomes) QV_GameSystem::TheCampaign->ApplyResult(outcome);
        Open();
        ASSERT_EQ(Screen().GetGadgetCount(), 8);
        for (int i = 0; i < 3; ++i) {
            const QV_UI::Gadget& marker = Gadget(S::FirstResultMarker + i);
            EXPECT_EQ(Rect(marker), places[i]) << i;
            EXPECT_EQ(Picture(marker), c.pictures[i]) << i;
            EXPECT_EQ(marker.GetImageIndex(), 0);
            EXPECT_FALSE(marker.IsEnabled());
        }
        const QV_UI::Gadget& current = Gadget(S::CurrentMarker);
        EXPECT_FALSE(current.IsHidden());
        EXPECT_EQ(Rect(current), (std::vector<int>{488, 344, 531, 387}));
        EXPECT_EQ(Picture(current), "Current_Marker.bmp");
        EXPECT_EQ(static_cast<QV_UI::TextEdit&>(Gadget(S::LocationName)).GetText(), QV_Util::String("Courseulles"));
        stack->CloseAllWindows();
    }
}

// A fresh campaign: no result markers, the save of the same name untouched
// (its players' names do not arrive); a world outside the table shows no
// current marker.
TEST_F(StrategicScreenTest, AFreshCampaignShowsNoMarkersAndReadsNoSave) {
    WriteBattle("first", "Vire River");
    WriteBattle("nowhere", "village");
    WriteOperation("fresh", {"first"});
    WriteOperation("elsewhere", {"nowhere"});
    WriteSavedPlayers(3);

    ASSERT_TRUE(UseOperation("fresh"));
    Open();
    EXPECT_EQ(Screen().GetGadgetCount(), 5);
    EXPECT_FALSE(Gadget(S::CurrentMarker).IsHidden());
    EXPECT_EQ(Rect(Gadget(S::CurrentMarker)), (std::vector<int>{295, 425, 338, 468}));
    EXPECT_EQ(CPlayerManager::GetPlayerName(0), "fresh 0");
    EXPECT_EQ(CPlayerManager::GetPlayerName(1), "fresh 1");
    stack->CloseAllWindows();

    ASSERT_TRUE(UseOperation("elsewhere"));
    ASSERT_EQ(QV_GameSystem::TheCampaign->GetWorldIndex(), -1);
    Open();
    EXPECT_EQ(Screen().GetGadgetCount(), 5);
    EXPECT_TRUE(Gadget(S::CurrentMarker).IsHidden());
}

TEST_F(StrategicScreenTest, EachOpeningPreparesThePlayersForTheBattle) {
    WriteBattle("a1", "St Clair");
    WriteBattle("a2", "Vire River");
    WriteBattle("b1", "Merderet");
    WriteOperation("a", {"a1", "a2"});
    WriteOperation("b", {"b1"});
    Write("campaigns/ab.cpn",
          "[OPERATIONS]\nNUMBER_OF_OPERATIONS = 2\nOPERATION_0 = \"game\\operations\\a.op\"\n"
          "OPERATION_1 = \"game\\operations\\b.op\"\n");
    auto useCampaign = [] {
        QV_Util::Ref<QV_GameSystem::Campaign> c(
            QV_GameSystem::Campaign::LoadCampaign(QV_Util::String("game\\campaigns\\ab.cpn"), 2));
        QV_GameSystem::SetCurrentCampaign(c.Get());
        return c && c->IsValid();
    };
    options_.game_mode = 2;
    // Side 0: 2 groups, 1 reserve, 200 points; side 1: 1 group, 2
    // reserves, 180 points (the battles' own).
    struct Case {
        const char* what;
        int results;      // battles played before
        int savedGroups;  // each saved player's force
        Held player0, player1;
    };
    const Case cases[] = {
        // The first battle: fresh players, whatever the save holds.
        {"first battle", 0, 3, {2, 1, 200, "fresh 0"}, {1, 2, 180, "fresh 1"}},
        // Later in the operation: the saved players plus the battle's.
        {"second battle", 1, 3, {5, 2, 700, "saved 0"}, {4, 3, 680, "saved 1"}},
        // A new operation: the saved players emptied, then the battle's.
        {"new operation", 2, 3, {2, 1, 200, "saved 0"}, {1, 2, 180, "saved 1"}},
        // A force that would pass 20 groups takes none of the battle's.
        {"full force", 1, 19, {19, 2, 700, "saved 0"}, {20, 3, 680, "saved 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(useCampaign());
        for (int i = 0; i < c.results; ++i) QV_GameSystem::TheCampaign->ApplyResult(0);
        WriteSavedPlayers(c.savedGroups);
        Open();
        EXPECT_EQ(Player(0), c.player0);
        EXPECT_EQ(Player(1), c.player1);
        stack->CloseAllWindows();
    }
}

// Back from the task forces and Next again, five times: the players hold
// what one opening gave them.
TEST_F(StrategicScreenTest, GoingOnAndBackAgainPreparesTheSamePlayers) {
    WriteBattle("first", "St Clair");
    WriteOperation("one", {"first"});
    ASSERT_TRUE(UseOperation("one"));
    Open();
    const Held once[2] = {Player(0), Player(1)};
    EXPECT_EQ(once[0].forces, 2);
    EXPECT_EQ(once[0].points, 200);
    for (int round = 0; round < 5; ++round) {
        ClickGadget(S::NextButton);
        for (int i = 0; i < 8; ++i) Tick();
        ASSERT_TRUE(TaskForceScreen::Get().IsOnStack()) << round;
        stack->CloseAllWindows();
        Open();
        EXPECT_EQ(Player(0), once[0]) << round;
        EXPECT_EQ(Player(1), once[1]) << round;
    }
}

TEST_F(StrategicScreenTest, BackNextBriefingAndALostSessionLeaveAsChosen) {
    WriteBattle("first", "St Clair");
    WriteOperation("one", {"first"});
    ASSERT_TRUE(UseOperation("one"));

    // Back and Next in one input pass (Next's hit area moved onto Back's):
    // Next.
    Open();
    Gadget(S::NextButton).SetHitRect(Gadget(S::BackButton).GetRect());
    ClickGadget(S::BackButton);
    EXPECT_EQ(Screen().GetChoice(), S::LeaveNext);
    // The click's own update has run: 0.45 s less one tick.
    EXPECT_FLOAT_EQ(Screen().GetExitCountdown(), 0.45f - kTick);
    stack->CloseAllWindows();

    // Back: the scenario selection, Next: the task forces, each once the
    // 0.45 s have run (7 ticks of 1/15 s; the click's own took one).
    struct Case {
        int gadget;
        const char* next;
    };
    for (const Case& c : {Case{S::BackButton, "GameScreen 8"}, Case{S::NextButton, ""}}) {
        Lines().clear();
        Open();
        ClickGadget(c.gadget);
        for (int i = 0; i < 3; ++i) Tick();
        EXPECT_TRUE(Screen().IsOnStack()) << c.gadget;
        for (int i = 0; i < 4; ++i) Tick();
        EXPECT_FALSE(Screen().IsOnStack()) << c.gadget;
        if (*c.next) {
            EXPECT_TRUE(Pushed(c.next)) << c.gadget;
        } else {
            EXPECT_TRUE(TaskForceScreen::Get().IsOnStack());
        }
        stack->CloseAllWindows();
    }

    // The briefing popup, prepared with the local side's briefing.
    SetLocalSide(1);
    Open();
    EXPECT_FALSE(InGameBriefingScreen::IsOnWindowStack());
    ClickGadget(S::BriefingButton);
    EXPECT_TRUE(InGameBriefingScreen::IsOnWindowStack());
    EXPECT_TRUE(Screen().IsOnStack());
    const auto* text = static_cast<QV_UI::TextEdit*>(InGameBriefingScreen::Get().GetGadget(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), QV_Util::String("Axis orders for St Clair."));
    stack->CloseAllWindows();
    EXPECT_FALSE(InGameBriefingScreen::Get().IsOpen());

    // A lost session: the multiplayer screen 0.5 s later.
    Open();
    HandleLostSession();
    for (int i = 0; i < 7; ++i) Tick();
    EXPECT_FALSE(MultiplayerScreen::Get().IsOnStack());
    for (int i = 0; i < 2; ++i) Tick();
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(Screen().IsOnStack());
}

// Next clicked, then the session ends before the 0.45 s have run: the
// connection is lost, and the data mismatch's box takes the place of that
// box. Neither the pending Next nor a click behind the boxes opens the task
// forces; the OK leads to the multiplayer screen. A box that does not end
// the session (an OK without the lost-session road) lets the Next go on.
TEST_F(StrategicScreenTest, ABoxThatEndsTheSessionHoldsAPendingNextAndItsOkLeadsToTheMultiplayerScreen) {
    WriteBattle("first", "St Clair");
    WriteOperation("one", {"first"});
    ASSERT_TRUE(UseOperation("one"));
    const char* const lost = "Connection lost. Press OK to abort.";
    const char* const mismatch = "Data files do not match.  The game will abort.";

    Open();
    ClickGadget(S::NextButton);
    MessageBoxScreen::Show("Please enter a name.", MessageBoxScreen::OkButton, nullptr, nullptr);
    for (int i = 0; i < 8; ++i) Tick();
    EXPECT_TRUE(TaskForceScreen::Get().IsOnStack()) << "a plain box holds nothing";
    stack->CloseAllWindows();
    Lines().clear();

    Open();
    ClickGadget(S::NextButton);
    MessageBoxScreen::Show(lost, MessageBoxScreen::OkButton, HandleLostSession, nullptr);
    for (int i = 0; i < 10; ++i) Tick();
    MessageBoxScreen::Close();
    MessageBoxScreen::Show(mismatch, MessageBoxScreen::OkButton, HandleLostSession, nullptr);
    for (int i = 0; i < 10; ++i) Tick();
    // Behind the box, on Next.
    ClickGadget(S::NextButton);
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_TRUE(Screen().IsOnStack());
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), mismatch);

    Click(512, 437);
    // And Next once more while the map leaves.
    ClickGadget(S::NextButton);
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(Pushed("TaskForceScreen"));
    EXPECT_FALSE(TaskForceScreen::Get().IsOnStack());
}

}  // namespace

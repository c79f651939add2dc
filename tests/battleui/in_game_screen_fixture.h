#pragma once
// The in-battle screen over a small headless battle, for the tests of the
// screen and of its panels: the input layer's fake devices press the keys,
// the net manager runs its frames on the game's seam, the text seam shows
// what is drawn (g_texts).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/options.h"
#include "battlefield/sector_map.h"
#include "battleui/chat_panel.h"
#include "battleui/game_message_panel.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_flow.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "battleui/jump_map_screen.h"
#include "battleui/order_plotting.h"
#include "battleui/surrender_popup_screen.h"
#include "core/draw_device.h"
#include "core/picture.h"
#include "core/stopwatch.h"
#include "core/util_library.h"
#include "gfx/recording_device.h"
#include "input/input.h"
#include "network/data_sync.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "screens/debriefing_screen.h"
#include "screens/multiplayer_screen.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "shell/console.h"
#include "shell/game_net_seam.h"
#include "simulation/group_fixture.h"
#include "support/current_campaign.h"
#include "support/single_players.h"
#include "tests/battleui/interface_rig.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/game_dir.h"
#include "ui/interface_controller.h"
#include "view/input_controller.h"
#include "win/paths.h"

// Every text drawn since the fixture's set-up or the test's last clear.
inline std::vector<QV_UI::DrawnText> g_texts;
inline void RecordText(const QV_UI::DrawnText& drawn) { g_texts.push_back(drawn); }

class InGameScreenTest : public GroupFixture, public InterfaceRig {
protected:
    static constexpr float kTick = 1.0f / 15;

    void SetUp() override {
        GroupFixture::SetUp();
        // The built installation's pictures and fonts on the recording
        // device, so the screens load what the game loads and draw text.
        StartInterface();
        TheNetManager->SetPhase(4);
        TheNetManager->SetBattleTimeLimit(-1);
        TheOptions = &options;
        options.side = 0;
        options.jump_map = 1;
        players.emplace(0);
        SetGameClock(0);
        CurrentScreenId = 0;
        ConsoleVisible = 0;
        // A 4 x 4 ownership grid over as many sectors, nobody's.
        QAI::CMapManager::Init();
        QAI::CMapManager::CreateGrid(4, 4);
        sectors.width = sectors.height = sectors.count = 4;
        sectors.count = 16;
        sectors.cells.assign(16, grid_cell{});
        for (grid_cell& cell : sectors.cells) cell.owner = 255;
        TheSectorMap = &sectors;
        TheOrderPlottingController = &plotter;
        stack = std::make_unique<InterfaceControllerClass>();
        g_texts.clear();
        QV_UI::SetTextRecorder(RecordText);
        own = Build(3001, 0);
        enemy = Build(3001, 1);
        InGamePanel::SetLocked(false);
    }

    void TearDown() override {
        stack->CloseAllWindows();
        InGameScreen::Get().Close();
        stack.reset();
        QV_UI::SetTextRecorder(nullptr);
        TheOrderPlottingController = nullptr;
        TheSectorMap = nullptr;
        QAI::CMapManager::Shutdown();
        QV_GameSystem::SetCurrentCampaign(nullptr);
        TheSelection.Clear();
        StopInterface();
        players.reset();
        TheOptions = nullptr;
        CurrentScreenId = 0;
        ConsoleVisible = 0;
        SetGameClock(0);
        StopDrawing();
        GroupFixture::TearDown();
    }

    // One tick of the game: the devices' poll, the windows' input, their
    // update, the net manager's update, the tables cleared.
    void Tick() override {
        devices->Update(kTick);
        stack->HandleInput(kTick);
        stack->Update(kTick);
        if (runNet) TheNetManager->Update();
        tables->Update(kTick);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }
    // A key pressed and released within one tick.
    void Press(uint8_t key) {
        input::test::PressKey(key);
        Tick();
        input::test::ReleaseKey(key);
    }
    template <class Done>
    bool TickUntil(Done done, int bound = 200) {
        for (int i = 0; i < bound && !done(); ++i) Tick();
        return done();
    }
    // The screen pushed, its first update run, the start-fade event
    // executed and the fade finished.
    void Enter() {
        stack->PushWindow(&InGameScreen::Get());
        ASSERT_TRUE(TickUntil([] { return !InGameScreen::Get().IsFading(); }));
    }
    bool OnStack(GameWindowClass& window) { return window.IsOnStack(); }
    // The classes queued for a phase, oldest first.
    std::vector<std::string> Queued(int phase) const {
        std::vector<std::string> names;
        const QV_Net::EventQueue& q = TheNetManager->GetQueue(phase);
        for (int i = 0; i < q.Count(); ++i) names.push_back(q.Get(i)->GetClassInfo()->GetClassName().GetNarrow());
        return names;
    }
    template <class T>
    int Count(int phase) const {
        int n = 0;
        const QV_Net::EventQueue& q = TheNetManager->GetQueue(phase);
        for (int i = 0; i < q.Count(); ++i) n += dynamic_cast<T*>(q.Get(i)) ? 1 : 0;
        return n;
    }
    void SelectOwn() {
        TheSelection.Clear();
        TheSelection.Add(own->index);
        input->SetFocusUnit(own->first_unit);
    }
    std::vector<QV_UI::DrawnText> TextsOf(const char* text) {
        std::vector<QV_UI::DrawnText> found;
        for (const QV_UI::DrawnText& t : g_texts)
            if (t.text.ToUtf8() == text) found.push_back(t);
        return found;
    }
    // The sector under victory cell (1, 1) belongs to the side.
    void Hold(int side) { sectors.cells[size_t(1 * 4 + 1)].owner = uint8_t(side); }

    std::unique_ptr<InterfaceControllerClass> stack;
    OrderPlottingController plotter;
    QV_AI::AIOptionsC options;
    std::optional<SinglePlayers> players;
    sector_map sectors;
    // While false the net manager stands still, so what the screen
    // enqueues stays in the queues to be read.
    bool runNet = true;
    full_group* own = nullptr;
    full_group* enemy = nullptr;
};

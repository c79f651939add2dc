// The game-flow events' classes and the executions that are not hand-shakes.
#include "network/flow_events.h"

#include "battle/options.h"
#include "battle/scenario.h"
#include "network/net_manager.h"
#include "simulation/display_seam.h"
#include "win/debug.h"

// Defines the factory classes of the game-flow events and runs those that act on one arrival, with
// no wait for the other player's copy. Each execution takes the net manager running it and leaves
// at once when there is none or when the object is of a derived class. What follows changes the
// manager, the scenario and the display, or goes to the manager's seam. Only the mismatch event
// carries data, so only it has reading, writing and size methods here.
QV_DEFINE_FACTORY_CLASS(QV_Net::EventStartGame, "EventStartGame", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventPauseGame, "EventPauseGame", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventUnpauseGame, "EventUnpauseGame", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventSurrender, "EventSurrender", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventStartInGameFade, "EventStartInGameFade", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventPhaseChange, "EventPhaseChange", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventEndBattle, "EventEndBattle", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventDataLoaded, "EventDataLoaded", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventContinueOp, "EventContinueOp", QV_Net::Event)
QV_DEFINE_FACTORY_CLASS(QV_Net::EventFileMismatch, "EventFileMismatch", QV_Net::Event)

namespace QV_Net {
namespace {
constexpr int kFileMismatchTextId = 63;
}  // namespace

// The names are string literals and stay valid for the whole run. A caller must test for null,
// which means no loop is to be played.
const char* AmbientLoopFile(int32_t ambience) {
    switch (ambience) {
    case 0:
        return "birds.wav";
    case 1:
        return "amb_gunshotsnobirds(lower).wav";
    default:
        return nullptr;
    }
}

void EventPauseGame::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager)
        return;
    // Set even when no scenario exists: the unpause goes by this flag, not by the scenario.
    manager->SetPaused(true);
    if (TheScenario)
        TheScenario->pause();
    BattleDisplay().StopMusic();
    BattleDisplay().StopAllSegments();
}

void EventUnpauseGame::Execute() {
    NetManager* manager = ExecutingManager();
    // Without the paused test, a second unpause would cut the music and start the loop over in a
    // running battle.
    if (GetClassInfo() != &StaticClassInfo() || !manager || !manager->IsPaused())
        return;
    manager->SetPaused(false);
    if (TheScenario)
        TheScenario->unpause();
    BattleDisplay().StopMusic();
    // With no options the setting counts as -1, which gives null, so the battle goes on without a
    // loop.
    if (const char* loop = AmbientLoopFile(TheOptions ? TheOptions->ambience : -1))
        BattleDisplay().PlayAmbience(loop);
}

void EventSurrender::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager)
        return;
    manager->SendUnpauseGame();
    // A player field that names no player (side -1) leaves the battle's
    // outcome and the screen alone: it is a peer's word, not a side.
    const int32_t side = manager->GetSeam().GetPlayerSide(GetPlayer());
    if (side < 0)
        return;
    // Recorded before the seam is told, so that whatever it does can already read the beaten side.
    if (TheScenario)
        TheScenario->beaten_side = side;
    manager->GetSeam().OnSurrender();
}

void EventStartInGameFade::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager)
        return;
    NetSeam& seam = manager->GetSeam();
    // Each window is tested on its own: one, both or neither may fade in.
    for (NetSeam::BattleWindow window : {NetSeam::BattleWindow::InGame, NetSeam::BattleWindow::InGameBriefing}) {
        if (seam.IsOnWindowStack(window))
            seam.OnStartInGameFade(window);
    }
}

// The event part comes first, in the order Write uses; a change of order must be made in both.
void EventFileMismatch::Read(QV_Util::Archive& archive) {
    Event::Read(archive);
    archive.ReadString(file_);
}

void EventFileMismatch::Write(QV_Util::Archive& archive) const {
    Event::Write(archive);
    archive.WriteString(file_);
}

int32_t EventFileMismatch::GetMemorySize() const {
    return Event::GetMemorySize() + file_.Length() + static_cast<int32_t>(sizeof(file_));
}

// The 4 is the name's int32 length: a name of 9 characters adds 13 bytes, an empty one 4.
int32_t EventFileMismatch::GetStreamSize() const { return Event::GetStreamSize() + 4 + file_.Length(); }

void EventFileMismatch::Execute() {
    NetManager* manager = ExecutingManager();
    if (GetClassInfo() != &StaticClassInfo() || !manager)
        return;
    NetSeam& seam = manager->GetSeam();
    // Outside a network game there is no session to leave, yet the message below is still shown.
    if (seam.IsNetworkGame())
        manager->Disconnect(file_.Empty() ? std::string("data files do not match")
                                          : "data files do not match: " + std::string(file_.GetNarrow()));
    // Whatever box is open (the client's wait for the host) gives way: the
    // session ends here, and this is why. A player told only that the data
    // differ cannot tell what to fix: the file the check found is named.
    std::string text = StringTableText(kFileMismatchTextId);
    if (!file_.Empty()) {
        win::DebugOutput("Data files do not match: the first that differs is " + std::string(file_.GetNarrow()) + "\n");
        text += " (" + std::string(file_.GetNarrow()) + ")";
    }
    seam.CloseMessageBox();
    seam.ShowLostConnection(text.c_str());
}

}  // namespace QV_Net

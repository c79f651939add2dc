// The debug console's replay commands.
#include "shell/replay_commands.h"

#include "network/net_manager.h"
#include "services/direct_input.h"
#include "ui/current_screen.h"

namespace {

// Runs the console's load, save and run commands on the net manager's replay log, and only in
// battle. Outside it they return null; in battle they return a line of text telling success or
// failure.
bool InBattle() { return CurrentScreenId == InBattleScreenId; }

}  // namespace

const char* LoadReplayCommand(const char* fileName) {
    if (!InBattle())
        return nullptr;
    // A missing manager or file name skips the load and gives the failure text.
    if (TheNetManager && fileName && TheNetManager->GetReplayLog().Load(fileName))
        return "Replay loaded.\n";
    return "Failed to load replay.\n";
}

const char* SaveReplayCommand(const char* fileName) {
    if (!InBattle())
        return nullptr;
    if (TheNetManager && fileName && TheNetManager->GetReplayLog().Save(fileName))
        return "Replay saved.\n";
    return "Failed to save replay.\n";
}

const char* RunReplayCommand() {
    if (!InBattle())
        return nullptr;
    if (TheNetManager && TheNetManager->RunReplay())
        return "Replay running.\n";
    return "Failed to run replay.\n";
}

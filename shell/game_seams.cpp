// Every seam of the lower folders pointed at the game.
#include "shell/game_seams.h"

#include "battle/life_cycle.h"
#include "environment/clump.h"
#include "environment/effect_pools.h"
#include "environment/tracers.h"
#include "network/net_manager.h"
#include "screens/screen_trace.h"
#include "shell/battle_seam.h"
#include "shell/cover_map_seam.h"
#include "shell/display_seam.h"
#include "shell/environment_seam.h"
#include "shell/game_net_seam.h"
#include "shell/interface_seam.h"
#include "shell/path_debug_lines.h"
#include "shell/screen_seam.h"
#include "shell/test_switches.h"
#include "simulation/battle_effects.h"

// Points the hooks of the lower layers at the game's own objects and functions, and passes null
// through the setters when a run ends. Most hooks receive the address of a global object, so
// nothing is created or owned here. The three effect controllers receive callbacks instead,
// because the battle effects on show can change or be absent while the hooks stay installed.
void InstallGameSeams() {
    SetCoverMapSeam(&TheGameCoverMapSeam);
    SetEnvironmentSeam(&TheGameEnvironmentSeam);
    ThePathDebugLines = &TheGamePathDebugLines;
    SetBattleLifeCycleSeam(&TheGameBattleSeam);
    SetBattleLockStep(&TheGameBattleLockStep);
    QV_Net::SetGameSeam(&TheGameNetSeam);
    SetDisplaySeam(&TheGameDisplaySeam);
    SetScreenTraceSink(Trace);
    SetScreenSeam(&TheGameScreenSeam);
    SetInterfaceSeam(&TheGameInterfaceSeam);
    SetClumpHoldCheck(QV_Net::ModelsHeld);
    GrenadeExplosionController::ShowFrom([] {
        // Asked anew on each call, so the controller follows whichever effects are shown now; null
        // means none are. The dirt and tracer callbacks work the same way.
        const BattleEffects* shown = ShownBattleEffects();
        return shown ? shown->explosions.Slots() : nullptr;
    });
    DirtKickupController::ShowFrom([] {
        const BattleEffects* shown = ShownBattleEffects();
        return shown ? shown->dirt.Slots() : nullptr;
    });
    TracerControllerClass::ShowFrom([] {
        const BattleEffects* shown = ShownBattleEffects();
        return shown ? shown->tracers.Slots() : nullptr;
    });
}

void RemoveGameSeams() {
    SetClumpHoldCheck(nullptr);
    // From here on the controllers no longer reach the battle effects through the callbacks set at
    // installation.
    TracerControllerClass::ShowFrom(nullptr);
    DirtKickupController::ShowFrom(nullptr);
    GrenadeExplosionController::ShowFrom(nullptr);
    SetInterfaceSeam(nullptr);
    SetScreenSeam(nullptr);
    SetScreenTraceSink(nullptr);
    SetEnvironmentSeam(nullptr);
    SetDisplaySeam(nullptr);
    QV_Net::SetGameSeam(nullptr);
    SetBattleLifeCycleSeam(nullptr);
    SetBattleLockStep(nullptr);
}

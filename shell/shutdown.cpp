// Shutdown: every singleton torn down in its fixed order.
#include "battle/campaign.h"
#include "battle/game_data.h"
#include "battle/life_cycle.h"
#include "battlefield/buildings.h"
#include "core/util_library.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "network/net_manager.h"
#include "presentation/trees.h"
#include "services/audio.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/frame_drawing.h"
#include "shell/kit_world.h"
#include "shell/main_window.h"
#include "shell/render_kit.h"
#include "shell/test_switches.h"
#include "ui/interface_controller.h"
#include "view/camera.h"
#include "view/input_controller.h"
#include "view/world_load.h"

namespace {
// Tears the program down in sixteen numbered steps, tracing each before it runs, so the last
// traced line names the step that was reached. Objects that others still hold are emptied or
// detached first and destroyed in a later step.
void Step(int number, const char* name) { Trace("shutdown " + std::to_string(number) + " " + name); }
}  // namespace

void AppShutdown() {
    Step(1, "close_audio");
    close_audio();
    Step(2, "release_game_data");
    release_game_data();
    Step(3, "MouseCursorClass");
    delete TheMouseCursor;
    Step(4, "destroy_battle");
    // The battle goes while the world, the camera and the interface controller still exist; they
    // are destroyed in steps 13 and 14.
    if (BattleScene) destroy_battle();
    QV_GameSystem::SetCurrentCampaign(nullptr);
    Step(5, "DestroyRasterCharset");
    CharsetDestroy();
    Step(6, "InterfaceControllerClass::Shutdown");
    // Only shut down here; the object itself lives on until step 14. The call needs the null
    // check, while the deletes do not, since deleting a null pointer does nothing.
    if (TheInterfaceController) TheInterfaceController->Shutdown();
    Step(7, "DirectInputClass, InputControllerClass, InputClass");
    delete TheDirectInput;
    delete TheInputController;
    delete TheInput;
    Step(8, "ShutdownEnvironmentSystem");
    ShutdownEnvironmentSystem();
    CopyEnvironmentObjects();
    Step(9, "UnloadTreeModels");
    UnloadTreeModels();
    Step(10, "QV_Net::Shutdown, QV_Util::Shutdown");
    QV_Net::Shutdown();
    QV_Util::Shutdown();
    Step(11, "RemoveCameraFromWorld");
    // The camera is detached while both it and the world exist; step 13 then destroys the world
    // before the camera.
    if (CameraExists()) WorldRemoveCamera();
    Step(12, "CleanupAllBuildings, CleanupAllClumps");
    CleanupAllBuildings();
    CleanupAllClumps();
    Step(13, "DestroyWorld, DestroyCamera, DestroyConsole");
    WorldDestroy();
    CameraDestroy();
    DestroyDebugConsole();
    Step(14, "DeleteInterfaceController");
    delete TheInterfaceController;
    Step(15, "StopKit");
    KitStopAndClose();
    Step(16, "DestroyMainWindow");
    DestroyMainWindow();
}

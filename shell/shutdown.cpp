// Shutdown: every singleton torn down in its fixed order.
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/battlefield.h"
#include "environment/environment.h"
#include "presentation/presentation.h"
#include "shell/app.h"
#include "shell/services.h"
#include "shell/test_switches.h"
#include "ui/gadget.h"

namespace {
void Step(int number, const char* name) { Trace("shutdown " + std::to_string(number) + " " + name); }
}  // namespace

void AppShutdown() {
    Step(1, "close_audio");
    QV_UI::SetSoundPlayer(nullptr);
    shell_services::CloseAudio();
    Step(2, "release_game_data");
    release_game_data();
    Step(3, "MouseCursorClass");
    shell_services::DeleteMouseCursor();
    Step(4, "destroy_battle");
    if (BattleScene) destroy_battle();
    Step(5, "DestroyRasterCharset");
    shell_services::CharsetDestroy();
    Step(6, "InterfaceControllerClass::Shutdown");
    shell_services::ShutdownInterfaceController();
    Step(7, "DirectInputClass, InputControllerClass, InputClass");
    shell_services::DeleteInputObjects();
    Step(8, "ShutdownEnvironmentSystem");
    ShutdownEnvironmentSystem();
    CopyEnvironmentObjects();
    Step(9, "UnloadTreeModels");
    UnloadTreeModels();
    Step(10, "QV_Net::Shutdown, QV_Util::Shutdown");
    shell_services::NetShutdown();
    shell_services::UtilShutdown();
    Step(11, "RemoveCameraFromWorld");
    if (shell_services::CameraExists()) shell_services::WorldRemoveCamera();
    Step(12, "CleanupAllBuildings, CleanupAllClumps");
    CleanupAllBuildings();
    CleanupAllClumps();
    Step(13, "DestroyWorld, DestroyCamera, DestroyConsole");
    shell_services::WorldDestroy();
    shell_services::CameraDestroy();
    shell_services::ConsoleDestroy();
    Step(14, "DeleteInterfaceController");
    shell_services::DeleteInterfaceController();
    Step(15, "StopKit");
    shell_services::KitStopAndClose();
    Step(16, "DestroyMainWindow");
    shell_services::DestroyMainWindow();
}

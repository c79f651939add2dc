// Unit and vehicle models.
#include "presentation/unit_models.h"

#include <string>

#include "kit/anim.h"
#include "modelfiles/modelfiles.h"
#include "simulation/soldier.h"
#include "simulation/unit_actions.h"
#include "simulation/vehicle.h"
#include "win/debug.h"

void LoadTurnAnimDurations() {
    // Indexed by stance: prone, crouched, standing.
    static const char* const files[3] = {"models\\rifle\\031.anm", "models\\rifle\\004.anm",
                                         "models\\rifle\\050.anm"};
    for (int stance = 0; stance < 3; ++stance) {
        kit::Animation* turn = modelfiles::LoadAnimationFile(files[stance]);
        if (!turn) {
            // Without the file a turn still has to end: one second it is.
            TurnAnimDurations[stance] = 1.0f;
            win::DebugOutput(std::string("Turn animation ") + files[stance] + " missing; turns take 1 s\n");
            continue;
        }
        TurnAnimDurations[stance] = turn->duration;
        kit::Animation::Destroy(turn);
    }
}

void get_model_node_position(Vec3& point, const vehicle& v, int) {
    // stand-in: vehicles have no models yet; the mount sits at the vehicle unit's position.
    point = v.unit ? v.unit->position : v.hull_position;
}

void* get_mount_flash_frame(const vehicle&, int, bool) {
    // stand-in: vehicles have no models yet, so there is no frame to flash on.
    return nullptr;
}

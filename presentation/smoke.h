#pragma once
// SmokeController: the drawing of the battle's smoke and fire emitters,
// whose lock-step half (simulation/smoke_emitters.h) it holds. Each puff is
// a camera-facing textured quad of its kind's frame, faded by its age. The
// environment library creates the one instance at its start-up, empties it
// per battle and deletes it at shutdown; its update runs the lock-step half
// held like the battle (nothing while the net manager is stalled or paused,
// and the same headless as on screen). Smoke starts only through the
// lock-step CombatEffects entry.
#include <cstdint>

#include "environment/geometry.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "gfx/device.h"
#include "simulation/smoke_emitters.h"

namespace kit { class Texture; }

class SmokeController : public Renderable, public Updateable, public SmokeEmitters {
public:
    // Reads every kind's frames with their masks.
    SmokeController();
    ~SmokeController() override;
    SmokeController(const SmokeController&) = delete;
    SmokeController& operator=(const SmokeController&) = delete;

    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;

    kit::Texture* FrameTexture(int kind, int frame) const;

    // Fade of a puff of the kind at t = age / lifetime.
    static float PuffAlpha(int kind, float t);

private:
    kit::Texture* frames_[kKinds][16] = {};
};

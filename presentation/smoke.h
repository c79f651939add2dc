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

// The lasting plume over a wreck: its puffs in turn, each living `lifetime`
// seconds, rising `rise` a second from `base` above the ground and growing
// from size1 to size2.
struct WreckPlume {
    int32_t kind;
    int32_t puffs;
    float lifetime, rise, drift, base, size1, size2, alpha;
};
// One puff of a plume at a moment: where it is above the wreck, its age,
// size, fade and frame.
struct WreckPuff {
    Vec3 offset{0, 0, 0};
    float age = 0, size = 0, alpha = 0;
    int32_t frame = 0;
};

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

    // A knocked-out vehicle smokes, a destroyed one burns too, as long as
    // its wreck stands. Drawn only: the plumes block no sight and draw no
    // counted number; their clock is the smoke's time run, and nothing of
    // them is shared.
    static constexpr WreckPlume kWreckSmoke{2, 16, 16.0f, 1.2f, 0.014f, 1.5f, 2.5f, 10.0f, 0.6f};
    static constexpr WreckPlume kWreckFire{kFire, 6, 1.2f, 1.5f, 0.0f, 2.4f, 3.5f, 2.0f, 0.8f};
    // The wreck smoke's shade: the brown smoke's frames, darkened.
    static constexpr float kWreckShade = 0.3f;

private:
    // Puff `index` of the plume after `seconds` of its clock.
    static WreckPuff WreckPuffAt(const WreckPlume& plume, int index, float seconds);
    void DrawWrecks(gfx::Device& d, const Vec3& eye);

    kit::Texture* frames_[kKinds][16] = {};
    float wreckSeconds_ = 0;  // drawing only
};

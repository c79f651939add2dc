#pragma once
// SmokeController: the drawing of the battle's smoke and fire emitters,
// whose lock-step half (simulation/smoke_emitters.h) the battle keeps and
// advances. Each puff is a camera-facing textured quad of its kind's frame,
// faded by its age. The environment library creates the one instance at
// its start-up and deletes it at shutdown; it draws the emitters the
// battle shows, and nothing without a battle.
#include <cstdint>

#include "environment/geometry.h"
#include "environment/render_list.h"
#include "gfx/device.h"
#include "simulation/smoke_emitters.h"

namespace kit { class Texture; }

class SmokeController : public Renderable {
public:
    static constexpr int kKinds = SmokeEmitters::kKinds;
    static constexpr int kFire = SmokeEmitters::kFire;

    // Reads every kind's frames with their masks.
    SmokeController();
    ~SmokeController() override;
    SmokeController(const SmokeController&) = delete;
    SmokeController& operator=(const SmokeController&) = delete;

    void Render() override;
    int Query() override { return 0; }

    kit::Texture* FrameTexture(int kind, int frame) const;

    // Fade of a puff of the kind at t = age / lifetime.
    static float PuffAlpha(int kind, float t);

private:
    kit::Texture* frames_[kKinds][16] = {};
};

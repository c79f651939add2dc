#pragma once
// MuzzleFlashController: the 200 muzzle flashes of a battle. The
// environment library creates the one instance at its start-up, empties it
// per battle and deletes it at shutdown.
#include "environment/render_list.h"
#include "environment/geometry.h"
#include "environment/update_list.h"

class MuzzleFlashController : public Renderable, public Updateable {
public:
    MuzzleFlashController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
    // Every flash off.
    void RemoveAll();
    // Starts a flash at a model part, or at an offset from a frame; the
    // flash's slot, -1 when none was started.
    int AddFlash(void* frame, int part, float size, bool place_now);
    int AddUnitFlash(void* frame, const Vec3& offset, bool place_now, float size);
    // The flash's fade per update and whether it is shown.
    void SetFade(int slot, float fade, bool visible);
};

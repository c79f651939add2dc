#pragma once
// MuzzleFlashController: the 200 muzzle flashes of a battle. The
// environment library creates the one instance at its start-up, empties it
// per battle and deletes it at shutdown.
#include "environment/render_list.h"
#include "environment/update_list.h"

class MuzzleFlashController : public Renderable, public Updateable {
public:
    MuzzleFlashController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
    // Every flash off.
    void RemoveAll();
};

#pragma once
// SmokeController: the 25 smoke and fire emitters of a battle. The
// environment library creates the one instance at its start-up, empties it
// per battle and deletes it at shutdown.
#include "environment/render_list.h"
#include "environment/update_list.h"

class SmokeController : public Renderable, public Updateable {
public:
    SmokeController();
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
    // Every emitter and its sight-blocking entry removed.
    void RemoveAll();
};

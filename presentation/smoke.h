#pragma once
// SmokeController: the 25 smoke and fire emitters of a battle. The
// environment library creates the one instance at its start-up, empties it
// per battle and deletes it at shutdown.
#include <cstdint>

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

    // Starts an emitter (kind 3 a fire); its slot.
    struct Emitter {
        int32_t particles = 0;
        float x = 0, y = 0, z = 0;
        float duration = 0;
        int32_t count = 0;
        float size1 = 0, size2 = 0;
        int32_t kind = 0;
    };
    int32_t AddSmoke(int32_t particles, float x, float y, float z, float duration, int32_t count, float size1,
                     float size2, int32_t kind);
    // The last emitter asked for and how many were.
    const Emitter& LastStarted() const { return last_; }
    int32_t StartedCount() const { return started_; }

private:
    Emitter last_;
    int32_t started_ = 0;
};

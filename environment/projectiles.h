#pragma once
// ProjectileController: thrown grenades. Each flies on an arc under gravity
// 9.8, tumbles about two axes and lies on the ground until its flight time,
// which is also when its round goes off, is over. One small mesh and texture
// per side, drawn straight through the device with the world's lights and
// fog.
#include <cstdint>

#include "environment/geometry.h"
#include "environment/render_list.h"
#include "environment/update_list.h"

struct StaticMesh;
namespace QV_Util { class Texture; }

struct ProjectileSlot {
    int32_t side = 0;  // 0 or 1: which model is drawn
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};  // units per second
    Vec3 target{0, 0, 0};
    // Radians per second: the first about the axis along -z, the second
    // about the vertical.
    float spin_rate[2] = {0, 0};
    float spare = 0;  // cleared at every update
    float spin[3] = {0, 0, 0};
    float elapsed = 0;
    float flight_time = 0;
    uint8_t active = 0;
};

class ProjectileController : public Renderable, public Updateable {
public:
    static constexpr int kSlots = 200;
    static constexpr float kGravity = 9.8f;
    // The model's size across, in world units.
    static constexpr float kModelSize = 0.3f;

    // Reads both sides' models and textures; a side whose files are missing
    // is not drawn.
    ProjectileController();
    ~ProjectileController() override;

    // Throws a grenade from start to target, rising at least apexHeight
    // above the start (callers pass 8); returns its slot. The caller then
    // sets the slot's spin rates.
    int Launch(int side, float apexHeight, const Vec3& start, const Vec3& target);
    // Seconds such a throw flies; Launch gives its slot the same.
    static float ArcFlightTime(float apexHeight, const Vec3& start, const Vec3& target);
    void Stop(int n);
    // Every grenade stops (world unload).
    void StopAll();

    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;

    ProjectileSlot& Slot(int n) { return slots_[n]; }
    const StaticMesh* Mesh(int side) const { return meshes_[side]; }
    QV_Util::Texture* Texture(int side) const { return textures_[side]; }

private:
    ProjectileSlot slots_[kSlots];
    StaticMesh* meshes_[2] = {};
    QV_Util::Texture* textures_[2] = {};  // one reference each
};

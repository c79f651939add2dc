#pragma once
// Birds: flat, textured, flapping shapes that fly along smooth curves
// through way points chosen at random 30 to 40 units above the ground.
// Nothing in the game makes an AnimalController yet. The birds are display
// only, so they draw from a generator of their own and leave the lock-step
// generators alike on a machine that shows them and one that does not.
#include <cstdint>

#include "core/random.h"
#include "environment/geometry.h"
#include "environment/matrix.h"
#include "environment/render_list.h"
#include "environment/update_list.h"

namespace kit { class Spline; }
struct ManagedTexture;
class AnimalController;

struct Bird {
    Matrix4 world{};  // its fourth row the position
    int32_t kind = 0;
    Vec3 curvePoint{};  // the last point taken from the curve
    Vec3 aimPoint{};    // kept; nothing reads it
    AnimalController* owner = nullptr;
    float wingPhase = 0;  // radians
    float progress = 0;   // along the curve, 0 to 0.99
    kit::Spline* curve = nullptr;
    Vec3 controlPoints[4] = {};

    void Update(float seconds);
    void Draw();
};

class AnimalController : public Updateable, public Renderable {
public:
    static constexpr int kMaxBirds = 150;
    static constexpr int kStartBirds = 48;
    static constexpr int kMaxVertices = 9;

    struct Kind {
        ManagedTexture* texture = nullptr;
        int32_t vertexCount = 0;
        int32_t indexCount = 0;
        float vertices[kMaxVertices][8] = {};  // position, normal, u, v
        uint16_t indices[kMaxVertices] = {};
    };

    AnimalController();
    ~AnimalController() override;
    AnimalController(const AnimalController&) = delete;
    AnimalController& operator=(const AnimalController&) = delete;

    // The new count; unchanged once 150 birds fly.
    int AddBird(int32_t kind, const Vec3& position, const Vec3& aimPoint);
    void LoadKind(int32_t kind);
    void Update(float seconds) override;
    void Render() override;
    int Query() override { return 0; }

    // 0 to 0.9999 from one draw of the birds' generator.
    float RandomFraction();
    // A horizontal vector of the length in a random direction (one draw).
    Vec3 RandomOffset(float length);

    int BirdCount() const { return count_; }
    Bird& GetBird(int i) { return birds_[i]; }
    Kind& GetKind() { return kind_; }
    const DisplayRandom& Generator() const { return random_; }

private:
    DisplayRandom random_;
    Kind kind_;
    Bird birds_[kMaxBirds];
    int count_ = 0;
};

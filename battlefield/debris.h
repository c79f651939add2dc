#pragma once
// Debris thrown out of explosions: short animated models that fly out and
// fall. The battle makes the one DebrisClass (TheDebris) when it is created;
// it reads the five debris models and animations into memory once, so a
// throw costs no file access.
#include <cstdint>

#include "environment/clump.h"
#include "environment/geometry.h"
#include "modelfiles/chunk_stream.h"

namespace kit {
class AnimHierarchy;
class Animation;
}  // namespace kit

class DebrisClass {
public:
    static constexpr int Kinds = 5;
    static constexpr int MaxPieces = 30;
    static constexpr float Lifetime = 2.01f;

    struct Piece {
        Vec3 position = {0, 0, 0};
        float size = 0;
        float elapsed = 0;
        float duration = 0;
        ClumpWrapperClass model;
        kit::Animation* animation = nullptr;  // the model's, while it holds one
        kit::AnimHierarchy* hierarchy = nullptr;
        uint8_t active = 0;
    };

    // Reads the five models and animations; one that cannot be read shows
    // the loaders' error and leaves its kind unusable.
    DebrisClass();
    ~DebrisClass();
    DebrisClass(const DebrisClass&) = delete;
    DebrisClass& operator=(const DebrisClass&) = delete;

    // Throws a piece of the battle's debris (TheDebris) at the point: model
    // and animation by index, scaled by size / 8. True when all its slots
    // are busy (nothing is thrown); false without debris, for an index out
    // of range, or when the model or the animation cannot be had.
    static bool Spawn(const Vec3& position, float size, int model_index, int animation_index);
    // Ages the battle's pieces by the tick; a piece is gone after its
    // lifetime.
    static void Update(float seconds);

    const Piece& Get(int i) const { return pieces_[i]; }

private:
    bool Throw(const Vec3& position, float size, int model_index, int animation_index);
    void Advance(float seconds);

    modelfiles::StreamMemoryBlock models_[Kinds];
    modelfiles::StreamMemoryBlock animations_[Kinds];
    Piece pieces_[MaxPieces];
};

// The battle's debris; null outside a battle.
extern DebrisClass* TheDebris;

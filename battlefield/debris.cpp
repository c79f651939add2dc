// Debris thrown out of explosions.
#include "battlefield/debris.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file_helpers.h"
#include "kit/kit.h"

DebrisClass* TheDebris = nullptr;

namespace {

constexpr float kSizePerScale = 8.0f;
// The readers may look a little past the end of what they were given.
constexpr long kSlack = 20;

// The whole file in a buffer of its length and some zeroed slack; an empty
// block when it cannot be read.
modelfiles::StreamMemoryBlock ReadWhole(int n, const char* extension) {
    char path[64];
    std::snprintf(path, sizeof path, "models\\vflags\\exp_debree_0%d.%s", n, extension);
    modelfiles::StreamMemoryBlock block;
    FILE* file = open_file_retry(path, "rb");
    if (!file) return block;
    long length = get_file_length(file);
    if (length > 0 && length <= INT32_MAX - kSlack) {
        auto* buffer = static_cast<uint8_t*>(std::calloc(size_t(length + kSlack), 1));
        if (buffer && std::fread(buffer, 1, size_t(length), file) == size_t(length)) {
            block.buffer = buffer;
            block.size = uint32_t(length);
        } else {
            std::free(buffer);
        }
    }
    std::fclose(file);
    return block;
}

}  // namespace

DebrisClass::DebrisClass() {
    for (int k = 0; k < Kinds; ++k) {
        models_[k] = ReadWhole(k + 1, "dff");
        animations_[k] = ReadWhole(k + 1, "anm");
    }
}

DebrisClass::~DebrisClass() {
    for (Piece& piece : pieces_) piece.model.UnloadClump();
    for (int k = 0; k < Kinds; ++k) {
        std::free(models_[k].buffer);
        std::free(animations_[k].buffer);
    }
}

bool DebrisClass::Spawn(const Vec3& position, float size, int model_index, int animation_index) {
    return TheDebris && TheDebris->Throw(position, size, model_index, animation_index);
}

void DebrisClass::Update(float seconds) {
    if (TheDebris) TheDebris->Advance(seconds);
}

bool DebrisClass::Throw(const Vec3& position, float size, int model_index, int animation_index) {
    Piece* piece = nullptr;
    for (Piece& p : pieces_)
        if (!p.active) {
            piece = &p;
            break;
        }
    if (!piece) return true;
    if (model_index < 0 || model_index >= Kinds || animation_index < 0 || animation_index >= Kinds) return false;
    if (!models_[model_index].buffer || !animations_[animation_index].buffer) return false;

    piece->active = 1;
    piece->position = position;
    piece->model.SetPosition(position.x, position.y, position.z);
    piece->model.SetHeading(0);
    piece->animation = nullptr;
    piece->hierarchy = nullptr;
    // The image stays for the next throw.
    modelfiles::StreamMemoryBlock image = models_[model_index];
    if (!piece->model.LoadClumpFromMemory(&image, 1, 0)) {
        piece->active = 0;
        return false;
    }
    modelfiles::StreamMemoryBlock motion = animations_[animation_index];
    if (!piece->model.LoadAnimationFromMemory(&motion)) {
        piece->model.UnloadClump();
        piece->active = 0;
        return false;
    }
    piece->animation = piece->model.GetAnimation();
    piece->hierarchy = piece->model.GetHierarchy();
    if (piece->hierarchy) piece->hierarchy->SetTime(0);
    piece->size = size;
    piece->elapsed = 0;
    piece->duration = Lifetime;
    return true;
}

void DebrisClass::Advance(float seconds) {
    for (Piece& piece : pieces_) {
        if (!piece.active) continue;
        piece.elapsed += seconds;
        if (piece.elapsed >= piece.duration) {
            piece.model.UnloadClump();
            piece.animation = nullptr;
            piece.hierarchy = nullptr;
            piece.active = 0;
            continue;
        }
        float scale = piece.size / kSizePerScale;
        if (kit::Clump* clump = piece.model.GetClump(); clump && clump->frame)
            clump->frame->Scale({scale, scale, scale}, kit::CombineOp::Precombine);
        if (piece.hierarchy) {
            piece.hierarchy->AddTime(seconds);
            piece.hierarchy->UpdateMatrices();
        }
    }
}

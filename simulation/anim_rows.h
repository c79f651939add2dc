#pragma once
// Reading the animation record a unit plays. A row outside the table reads
// as zero everywhere (no stride, no frames, no loop, no next animation).
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/data_base.h"

namespace anim_row {

constexpr int Model = 0;  // the model number: 2 a companion, above 1000 a model
constexpr int FireFrame = 1;
constexpr int FlashFrames = 2;
constexpr int Stride = 3;  // real: ground covered per animation second
constexpr int Frames = 4;
constexpr int Loop = 5;
constexpr int Direction = 6;
constexpr int Next = 7;
constexpr int FireKind = 8;
constexpr int Chain = 9;

inline const AnimRecord* record(int32_t row) {
    return Anim_data_base && row >= 0 && row < MaxAnimRecords ? &Anim_data_base[row] : nullptr;
}

// The strides a battle's drives wrote over the rows' own. The start-up
// table stays as the files made it, so every battle, a process's first or
// a later one, starts from the same strides; the battle's writes go with it.
struct stride_writes {
    std::vector<std::pair<int32_t, float>> rows;  // by row, each written once at least

    const float* find(int32_t row) const {
        for (const auto& [r, stride] : rows)
            if (r == row) return &stride;
        return nullptr;
    }
    // Keeps what differs from what the row reads now.
    void write(int32_t row, float stride);
};
// Emptied when a battle is made and when it goes.
extern stride_writes StrideWrites;

inline int32_t value(int32_t row, int position) {
    const AnimRecord* r = record(row);
    return r ? (*r)[position] : 0;
}
inline float stride(int32_t row) {
    const AnimRecord* r = record(row);
    if (!r) return 0.0f;
    if (const float* written = StrideWrites.find(row)) return *written;
    return r->real(Stride);
}
// The row's model number: 2 a companion, above 1000 a model, 0 none. The
// records keep the animation id where the model number would stand, so
// the position names a model only where it differs from the row's id.
inline int32_t model_number(int32_t row) {
    const int32_t v = value(row, Model);
    return v != row ? v : 0;
}
// The common number to play when the row ends; -1 none.
inline int32_t next(int32_t row) {
    const AnimRecord* r = record(row);
    return r ? anim_next_animation(*r) : -1;
}
// The row an animation id plays by the id-to-row table; -1 outside it.
inline int32_t row_of_id(int32_t id) { return id >= 0 && id < MaxAnimRecords ? AnimRowTable[id] : -1; }

// Rows of 20,000 and more have no folder.
inline constexpr int32_t RowsWithFolder = 20000;
// What a unit plays when its own file cannot be read, and the companion's.
inline constexpr const char* FallbackAnimation = "models\\22001.anm";
inline constexpr const char* CompanionFallbackAnimation = "models\\22002.anm";

// Folders of the animation rows, by row / 500.
inline constexpr const char* AnimFolders[RowsWithFolder / 500] = {
    "rifle\\",        "sub\\",          "assault\\",      "pistol\\",       "light\\",
    "heavy34\\",      "flame\\",        "heavy30\\",      "bazooka\\",      "mortar\\",
    "rifle_semi\\",   "heavy50\\",      "heavy42\\",      "heavybritish\\", "heavybritish\\",
    "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\",
    "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\",
    "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\",
    "heavybritish\\", "heavybritish\\", "heavyfrench\\",  "heavyfrench\\",  "heavy42\\",
    "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\", "heavybritish\\"};

// The animation file of a row: crew under "models\\vehicle\\", infantry under
// the row's folder; empty for an infantry row without a folder.
inline std::string file_name(int32_t row, bool crew) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d", row);
    if (crew) return std::string("models\\vehicle\\") + number + ".anm";
    if (row < 0 || row >= RowsWithFolder) return {};
    return std::string("models\\") + AnimFolders[row / 500] + number + ".anm";
}

}  // namespace anim_row

// The weapon classes that cannot go prone or stand: the heavy weapons.
inline bool heavy_weapon_class(int32_t c) { return c == 5 || c == 7 || (c >= 11 && c <= 19); }

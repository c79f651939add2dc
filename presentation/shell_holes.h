#pragma once
// Shell holes: the scorch marks explosions leave on the ground, drawn every
// frame as flat decals under everything else. The battle keeps the holes
// (simulation/shell_hole_list.h) and makes and deletes this drawing with
// itself; it draws the holes the battle shows.
#include <cstdint>

#include "environment/render_list.h"

namespace kit { class Texture; }

class ShellHole : public Renderable {
public:
    static constexpr int kTextures = 5;

    ShellHole();
    ~ShellHole() override;

    void Render() override;
    int Query() override { return 0; }
    void DrawHole(int slot);

private:
    kit::Texture* textures_[kTextures] = {};
};

// The battle's decals' drawing; null while no battle runs.
extern ShellHole* TheShellHoles;

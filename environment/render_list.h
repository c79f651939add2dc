#pragma once
// Render list: everything drawn each frame derives from Renderable.
//
// One process-wide list in ascending priority; an object joins it in its
// constructor and leaves it in its destructor, so the list always holds
// exactly the live objects. The frame draws it in two passes: priorities
// below 0 before the world geometry (sky, land, decals, markers), 0 and
// above after it (effects, then the window stack at 10000 and the mouse
// cursor at 10001). Priorities never change after construction; ties go
// by creation order. The list owns nothing.
#include <cstdint>

#include "environment/priority_list.h"

namespace kit { class Texture; }

class Renderable {
public:
    Renderable(int priority, const char* name);
    virtual ~Renderable();
    Renderable(const Renderable&) = delete;
    Renderable& operator=(const Renderable&) = delete;

    virtual void Render() = 0;
    // An integer query nothing calls; land and sky answer -1, most others 0.
    virtual int Query() = 0;

    int Priority() const { return priority_; }
    bool Visible() const { return visible_ == 1; }
    void SetVisible(bool visible) { visible_ = visible ? 1 : 0; }
    const char* Name() const { return name_; }
    Renderable* Next() const { return next_; }
    static Renderable* Head();

    // The frame's two passes, each bracketed by the fixed device state.
    static void RenderPreWorld();
    static void RenderPostWorld();

private:
    friend class env_detail::PriorityList<Renderable>;
    static void RenderPass(bool preWorld);

    Renderable* next_ = nullptr;
    Renderable* prev_ = nullptr;
    int priority_;
    uint8_t visible_ = 1;
    char name_[30];
};

// The device state every render pass starts from and restores afterwards:
// lights and fog of the environment, white material, linear filters, depth
// test and write on, diffuse x texture colour and alpha, source-alpha
// blending factors with blending off, identity world transform saved.
void BeginRenderListState();
void EndRenderListState();

// Helpers for renderables that draw straight through the device.
void SetDeviceTexture(kit::Texture* texture);  // null unbinds stage 0
void SetWhiteMaterial();
void SetIdentityWorldTransform();

/*
 * Keeps two records of membership in step: the world's list of pointers and the member's own world
 * pointer. The public methods pick the list and, when adding, the matching remover; Join and Leave
 * do the work. The world does not own its members.
 */
#include "kit/world.h"

#include <algorithm>

#include "kit/camera.h"
#include "kit/clump.h"
#include "kit/light.h"

namespace kit {
namespace {

// Every member kind records the world it is in.
template <class T>
void Join(World* w, std::vector<T*>& list, T* x, World* (World::*remove)(T*)) {
    // Adding a member again to its own world would list it twice.
    if (!x || x->world == w) return;
    // The old world lets go first, while x->world still names it: Leave ignores a member of
    // another world.
    if (x->world) (x->world->*remove)(x);
    list.push_back(x);
    x->world = w;
}

template <class T>
void Leave(World* w, std::vector<T*>& list, T* x) {
    if (!x || x->world != w) return;
    list.erase(std::remove(list.begin(), list.end(), x), list.end());
    x->world = nullptr;
}

}  // namespace

World* World::Create() { return Create(BBox{V3d(0), V3d(3000)}); }

World* World::Create(const BBox& box) {
    World* w = new World();
    w->box = box;
    return w;
}

void World::Destroy(World* world) {
    if (!world) return;
    // Cleared before the delete, or a later Join would call the remover on a freed world.
    for (Clump* c : world->clumps) c->world = nullptr;
    for (Light* l : world->lights) l->world = nullptr;
    for (Camera* c : world->cameras) c->world = nullptr;
    delete world;
}

World* World::AddClump(Clump* c) {
    Join(this, clumps, c, &World::RemoveClump);
    return this;
}

World* World::RemoveClump(Clump* c) {
    Leave(this, clumps, c);
    return this;
}

World* World::AddLight(Light* l) {
    Join(this, lights, l, &World::RemoveLight);
    return this;
}

World* World::RemoveLight(Light* l) {
    Leave(this, lights, l);
    return this;
}

World* World::AddCamera(Camera* c) {
    Join(this, cameras, c, &World::RemoveCamera);
    return this;
}

World* World::RemoveCamera(Camera* c) {
    Leave(this, cameras, c);
    return this;
}

}  // namespace kit

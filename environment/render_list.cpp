// Render list: membership and the pre- and post-world passes.
#include "environment/render_list.h"

namespace {
// Constant-initialised and never torn down, so static objects may join
// and leave at any time of the process.
constinit env_detail::PriorityList<Renderable> g_list;
env_detail::PriorityList<Renderable>& List() { return g_list; }
}  // namespace

Renderable::Renderable(int priority, const char* name) : priority_(priority) {
    env_detail::CopyListName(name_, name);
    List().Insert(this);
}

Renderable::~Renderable() {
    priority_ = 0;
    visible_ = 0;
    List().Remove(this);
}

Renderable* Renderable::Head() { return List().Head(); }

void Renderable::RenderPass(bool preWorld) {
    BeginRenderListState();
    List().Walk([preWorld](Renderable* r) {
        if (r->visible_ == 1 && (r->priority_ < 0) == preWorld) r->Render();
    });
    EndRenderListState();
}

void Renderable::RenderPreWorld() { RenderPass(true); }
void Renderable::RenderPostWorld() { RenderPass(false); }

/*
 * Creates and deletes lights and reads their placement from the attached frame's world matrix.
 */
#include "kit/light.h"

#include "kit/frame.h"
#include "kit/world.h"

namespace kit {

Light* Light::Create(LightType type) {
    Light* l = new Light();
    l->type = type;
    return l;
}

void Light::Destroy(Light* light) {
    if (!light) return;
    if (light->world) light->world->RemoveLight(light);
    delete light;
}

V3d Light::Position() const { return frame ? frame->GetLTM().pos : V3d(0); }

V3d Light::Direction() const {
    if (!frame) return V3d(0, 0, 1);
    // A scaled frame has an at of other than unit length, hence the division below.
    V3d at = frame->GetLTM().at;
    float len = glm::length(at);
    return len > 0 ? at / len : V3d(0, 0, 1);
}

}  // namespace kit

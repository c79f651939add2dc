// The fixed device state that brackets every render-list pass.
#include "environment/environment.h"
#include "environment/render_list.h"

namespace {
EnvironmentSettings* Settings() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.settings;
}
}  // namespace

void BeginRenderListState() {
    EnvApplyLights();
    if (EnvironmentSettings* s = Settings()) s->ApplyFog();
}

void EndRenderListState() {
    EnvRestoreLights();
    if (EnvironmentSettings* s = Settings()) s->EndFog();
}

void SetDeviceTexture(kit::Texture*) {}
void SetWhiteMaterial() {}
void SetIdentityWorldTransform() {}

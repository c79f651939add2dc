// The weather globe.
#include "presentation/weather_globe.h"

#include <cmath>
#include <string>

#include "battle/options.h"
#include "battlefield/mini_data.h"
#include "core/angles.h"
#include "core/texture.h"
#include "environment/environment.h"
#include "environment/static_models.h"
#include "gfx/device.h"
#include "gfx/kit_render.h"
#include "presentation/static_drawing.h"

// Builds a camera-centred shell for rain or snow from one mesh and a numbered run of textures,
// then draws it blended over the scene. Construction resets the shared settings record and loads
// the assets, and each Render reads that record again, so outside changes to scale or the flags
// take effect at the next draw. Device states changed for the globe are held in a scoped saver,
// while lights and fog are applied and ended by paired calls around the drawing.
WeatherGlobeClass* TheWeatherGlobe = nullptr;
WeatherGlobeSettingsRecord WeatherGlobeSettings;

namespace {

constexpr float kLargestLean = QuarterPi;  // 45 degrees

EnvironmentSettings* Settings() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects.settings;
}

// With no options object the effects count as switched on.
bool WeatherSwitchOn() { return !TheOptions || TheOptions->weather_effects != 0; }

}  // namespace

WeatherGlobeClass::WeatherGlobeClass(int32_t weather) : Renderable(300, "WGlobe") {
    WeatherGlobeSettings.scale = 1.0f;
    WeatherGlobeSettings.unused = 0;
    WeatherGlobeSettings.loaded = 0;
    WeatherGlobeSettings.active = 0;
    WeatherGlobeSettings.visible = 1;
    if (weather == 1) kind_ = 1;
    else if (weather == 5) kind_ = 2;
    else kind_ = 0;
    // Without rain or snow nothing is loaded and active stays 0, so Render returns at once.
    if (kind_ == 0) return;
    WeatherGlobeSettings.active = 1;

    meshes_[0] = ReadStaticMesh("models\\World\\weather_globe_rain_0.dff");
    const std::string stem = kind_ == 1 ? "Textures\\weatherGlobe\\globe_rain_" : "Textures\\weatherGlobe\\globe_snow_";
    for (int n = 0; n < kTextureSlots; ++n) {
        const std::string name = stem + std::to_string(n) + ".bmp";
        QV_Util::Texture* t = QV_Util::Texture::Load(QV_Util::String(name.c_str()),
                                                     QV_Util::TextureTile | QV_Util::TextureMaskAlpha);
        // Stopping at the first gap keeps slots 0 to textureCount_ - 1 filled, which the cycling
        // in Render relies on: with files 0-7 and 9 the count is 8 and 9 is never tried.
        if (!t) break;
        t->AddRef();
        textures_[n] = t;
        ++textureCount_;
    }
    WeatherGlobeSettings.loaded = 1;
}

WeatherGlobeClass::~WeatherGlobeClass() {
    for (QV_Util::Texture*& t : textures_) ReleaseTexture(t);
    for (StaticMesh*& mesh : meshes_) DeleteStaticMesh(mesh);
}

void WeatherGlobeClass::Render() {
    if (!WeatherGlobeSettings.active || !WeatherGlobeSettings.visible || !WeatherSwitchOn()) return;
    gfx::Device* d = EnvironmentDevice();
    if (!d) return;
    using gfx::RenderState;
    using gfx::StageState;
    // Point filtering for a scaled globe must not outlive the globe. The
    // kit's z-write and z-test are the device's.
    gfx::SavedStates saved(*d);
    saved.Keep(0, {StageState::AlphaOp, StageState::AlphaArg2});
    saved.Keep({RenderState::ZEnable, RenderState::ZWriteEnable});
    saved.Keep(gfx::Transform::World);
    // Every early return lies above this call, so the lights and fog applied here always reach
    // their closing calls below.
    EnvApplyLights();
    EnvironmentSettings* settings = Settings();
    if (settings) settings->ApplyFog();

    const float scale = WeatherGlobeSettings.scale;
    // The exact comparison holds because the constructor stores exactly 1.0f.
    if (scale == 1.0f) {
        saved.Set(0, StageState::AlphaArg1, gfx::ArgDiffuse);
        saved.Set(0, StageState::AlphaArg2, gfx::ArgTexture);
        saved.Set(0, StageState::AlphaOp, gfx::OpModulate);
    } else {
        saved.Set(0, StageState::AlphaArg1, gfx::ArgCurrent);
        saved.Set(0, StageState::MinFilter, gfx::FilterPoint);
        saved.Set(0, StageState::MagFilter, gfx::FilterPoint);
    }
    // The shell surrounds the eye, so depth written by it could hide whatever is drawn afterwards.
    gfx::SetKitRenderState(*d, gfx::KitState::ZWriteEnable, 0);
    saved.Set(RenderState::AlphaBlendEnable, 1);
    saved.Set(RenderState::SrcBlend, gfx::BlendSrcAlpha);
    saved.Set(RenderState::DestBlend, gfx::BlendInvSrcAlpha);

    // The sway is cut to whole degrees. At 0 the globe has pitch 0 and roll -45 degrees; at 90 it
    // has pitch 45 and roll about 0.
    const float a = float(int32_t(TreeCommonSway.x_delta)) * RadiansPerDegree;
    float x = 0, y = 0, z = 0;
    GetEnvironmentCamera(&x, &y, &z);
    // Scale and turn come before the move, so both act about the model's own origin, which then
    // lands on the camera.
    d->SetTransform(gfx::Transform::World,
                    gfx::ScalingMatrix(scale, scale, scale) *
                        gfx::RotationYawPitchRoll(a, std::sin(a) * kLargestLean, -std::cos(a) * kLargestLean) *
                        gfx::TranslationMatrix(x, y, z));

    for (int i = 0; i < kMeshSlots; ++i) {
        const StaticMesh* mesh = meshes_[i];
        if (!mesh) continue;
        if (i < 2 && textures_[i]) {
            QV_Util::Texture* t = currentTexture_ >= 0 && currentTexture_ < kTextureSlots ? textures_[currentTexture_]
                                                                                          : nullptr;
            d->SetTexture(0, t ? t->GetSurface() : nullptr);
            // Steps once per textured mesh drawn, not by elapsed time; three textures run 0, 1, 2,
            // 0.
            if (++currentTexture_ >= textureCount_) currentTexture_ = 0;
        }
        d->SetStageState(0, StageState::AlphaOp, gfx::OpModulate);
        DrawStaticMesh(*d, *mesh);
    }

    EnvRestoreLights();
    if (settings) settings->EndFog();
    // Cull mode is not among the states saved above, so this setting stays in force after the
    // return.
    d->SetRenderState(RenderState::CullMode, gfx::CullCW);
}

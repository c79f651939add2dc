// The environment library's start-up, shutdown, world load and unload, and
// its settings.
#include "environment/environment.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/draw_device.h"
#include "environment/dividers.h"
#include "environment/effect_pools.h"
#include "environment/env_file.h"
#include "environment/environment_seam.h"
#include "environment/land.h"
#include "environment/lights.h"
#include "environment/lines.h"
#include "environment/projectiles.h"
#include "environment/sky.h"
#include "environment/static_models.h"
#include "environment/terrain_element_grid.h"
#include "environment/texture_cache.h"
#include "environment/tracers.h"
#include "environment/world_file.h"
#include "environment/world_layout.h"
#include "gfx/kit_render.h"
#include "kit/camera.h"
#include "win/debug.h"

namespace {

// Keeps the environment library's singletons in one record and takes them through start-up, world
// load, unload and shutdown. InitEnvironmentSystem has to succeed before LoadEnvironment can work;
// a load fills objects that UnloadEnvironment empties but does not delete, so they last from
// battle to battle until ShutdownEnvironmentSystem. Controllers that belong to the folders above
// are made, emptied and deleted through EnvSeam, at fixed places among the library's own. The
// steps are reported by Note to an optional observer, which makes their order part of the
// behaviour.
struct Library {
    kit::Camera* camera = nullptr;
    kit::World* world = nullptr;
    float cameraX = 0, cameraY = 0, cameraZ = 0;
    TextureManager* textures = nullptr;
    EnvironmentSettings* settings = nullptr;
    SkyClass* sky = nullptr;
    LightSystemClass* lights = nullptr;
    LandSystemClass* land = nullptr;
    LineClass* lines = nullptr;
    PLineClass* polyLines = nullptr;
    TerrainElementGrid* grid = nullptr;
    ProjectileController* projectiles = nullptr;
    GrenadeExplosionController* explosions = nullptr;
    TracerControllerClass* tracers = nullptr;
    DirtKickupController* dirtKickups = nullptr;
};
Library g_env;
void (*g_observer)(const char*) = nullptr;

void Note(const char* step) {
    if (g_observer) g_observer(step);
}

// The name is noted before construction, so anything noted by the constructor itself comes after
// it.
template <class T>
T* Create(const char* name) {
    Note(name);
    return new T;
}

// Takes the pointer by reference so the record's entry ends up null, which the checks elsewhere
// rely on. A null object is still noted, as with a sky that start-up was told not to create, and
// deleting it does nothing.
template <class T>
void Delete(T*& object, const char* name) {
    Note(name);
    delete object;
    object = nullptr;
}

// The members the folders above make, empty and delete, by the seam.
void Create(EnvironmentSeam::Member member, const char* name) {
    Note(name);
    EnvSeam().CreateMember(member);
}

void Delete(EnvironmentSeam::Member member, const char* name) {
    Note(name);
    EnvSeam().DeleteMember(member);
}

void Empty(EnvironmentSeam::Member member, const char* name) {
    Note(name);
    EnvSeam().EmptyMember(member);
}

// Clears the whole array and copies at most 79 characters, so the last byte stays zero however
// long the text is. The text must not be null.
void SetName(char (&dst)[EnvironmentSettings::kTextureNameSize], const char* text) {
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, text, strnlen(text, sizeof dst - 1));
}

}  // namespace

EnvironmentSettings::EnvironmentSettings() {
    SetName(cloudTexture, "textures\\Sky7.bmp");
    SetName(backgroundTexture, "textures\\SkyBG_Standardblue2.bmp");
    SetName(horizonTexture, "textures\\Horizon2.bmp");
    std::memset(fogTable, 0, sizeof fogTable);
    sunLight.type = gfx::LightType::Directional;
    // The light takes the default colours and direction here. ReadChunk changes the sun members
    // later but does not touch this light.
    sunLight.diffuse = {sunRed, sunGreen, sunBlue, 1.0f};
    sunLight.direction = {sunDirectionX, -1.0f, sunDirectionZ};
    sunLight.range = 2000.0f;
}

bool EnvironmentSettings::ReadChunk(EnvFile& file) {
    // The source reads through the same stream, so reading starts at the file's current position
    // and moves it on.
    EnvFileSource source(file);
    return ReadChunk(source);
}

bool EnvironmentSettings::ReadChunk(world::Source& file) {
    // The three names are copied below as whole arrays, so both sides must have the same size.
    static_assert(kTextureNameSize == world::kSettingsNameBytes);
    world::Settings s;
    // The chunk is decoded into a local first, so a file that ends early leaves every member as it
    // was.
    if (!world::ReadSettings(file, s)) return false;
    ambientRed = s.ambient[0], ambientGreen = s.ambient[1], ambientBlue = s.ambient[2];
    sunRed = s.sun[0], sunGreen = s.sun[1], sunBlue = s.sun[2];
    sunDirectionX = s.sunX;
    sunDirectionZ = s.sunZ;
    fogRed = s.fog[0], fogGreen = s.fog[1], fogBlue = s.fog[2];
    fogStart = s.fogStart;
    std::memcpy(cloudTexture, s.cloud, sizeof cloudTexture);
    std::memcpy(backgroundTexture, s.background, sizeof backgroundTexture);
    std::memcpy(horizonTexture, s.horizon, sizeof horizonTexture);
    unusedReals[0] = s.unusedReals[0], unusedReals[1] = s.unusedReals[1];
    fogEnd = s.fogEnd;
    return true;
}

void EnvironmentSettings::Apply() {
    // Fog start is a fraction of the far clip: with a far clip of 1000 and the default 0.8, the
    // fog distance is 800. It is set before the sky check because a library started without a sky
    // still needs it.
    if (g_env.camera) g_env.camera->fog_distance = g_env.camera->far_clip * fogStart;
    if (!g_env.sky) return;
    g_env.sky->SetBackgroundTexture(backgroundTexture);
    g_env.sky->SetCloudTexture(cloudTexture);
    g_env.sky->SetHorizonTexture(horizonTexture);
}

void EnvironmentSettings::ApplyFog() {
    gfx::Device* device = EnvironmentDevice();
    if (!device) return;
    device->SetRenderState(gfx::RenderState::FogEnable, 1);
    device->SetRenderState(gfx::RenderState::FogTableMode, gfx::FogLinear);
    device->SetRenderState(gfx::RenderState::FogColor, gfx::MakeColor(fogRed, fogGreen, fogBlue, 255));
    // The fractions are scaled by a fixed 1600 here: the defaults 0.8 and 0.99 give a start of
    // 1280 and an end of 1584.
    device->SetRenderStateF(gfx::RenderState::FogStart, fogStart * 1600.0f);
    device->SetRenderStateF(gfx::RenderState::FogEnd, fogEnd * 1600.0f);
}

bool InitEnvironmentSystem(bool createSky, kit::Camera* camera, kit::World* world) {
    g_env.camera = camera;
    g_env.world = world;
    win::DebugNote("------------------------------------------\nInitEnvironmentSystem() - Starting up system!\n");
    win::DebugNote(std::string("Environment System, built ") + __DATE__ + " at " + __TIME__ + "\n");
    gfx::KitRenderer* kitDrawing = gfx::KitRenderer::Current();
    if (!kitDrawing) {
        win::DebugOutput("InitEnvironmentSystem(): Failed to get Direct 3d Device!\n");
        return false;
    }
    // The update is begun only to prove that the camera can be drawn with and to reach the device,
    // then ended at once. A failure here returns before any singleton is made.
    if (!camera || !kitDrawing->BeginUpdate(*camera)) return false;
    gfx::Device* device = &kitDrawing->GetDevice();
    kitDrawing->EndUpdate();
    // Both holders get the device before the first singleton is made, so it is already there when
    // the constructors run.
    SetEnvironmentDevice(device);
    QV_Util::SetDrawDevice(device);

    // Equal priorities in the lists keep this order.
    g_env.textures = Create<TextureManager>("TextureManager");
    // Done before the other singletons are made, so the manager has its formats by the time they
    // exist.
    g_env.textures->InitFormats(device);
    g_env.settings = Create<EnvironmentSettings>("EnvironmentSettings");
    // The one singleton that may stay null after a successful start-up, so code using the sky has
    // to check for it.
    if (createSky) g_env.sky = Create<SkyClass>("SkyClass");
    g_env.lights = Create<LightSystemClass>("LightSystemClass");
    g_env.land = Create<LandSystemClass>("LandSystemClass");
    g_env.lines = Create<LineClass>("LineClass");
    g_env.polyLines = Create<PLineClass>("PLineClass");
    g_env.grid = Create<TerrainElementGrid>("TerrainElementGrid");
    g_env.projectiles = Create<ProjectileController>("ProjectileController");
    g_env.explosions = Create<GrenadeExplosionController>("GrenadeExplosionController");
    Create(EnvironmentSeam::Member::MuzzleFlashes, "MuzzleFlashController");
    g_env.tracers = Create<TracerControllerClass>("TracerControllerClass");
    Create(EnvironmentSeam::Member::Smoke, "SmokeController");
    g_env.dirtKickups = Create<DirtKickupController>("DirtKickupController");
    Create(EnvironmentSeam::Member::SoundFacade, "SoundFacade");
    return true;
}

// This order is not the reverse of creation. The texture manager goes after all the other objects
// in the record, and the device pointers are cleared last, so destructors still find both.
bool ShutdownEnvironmentSystem() {
    Note("DestroyAllDividers");
    DestroyAllDividers();
    Delete(g_env.projectiles, "ProjectileController");
    // Goes to whichever seam is installed now, so the seam that made these members must stay in
    // place until shutdown is done.
    Delete(EnvironmentSeam::Member::MuzzleFlashes, "MuzzleFlashController");
    Delete(g_env.tracers, "TracerControllerClass");
    Delete(EnvironmentSeam::Member::Smoke, "SmokeController");
    Delete(g_env.dirtKickups, "DirtKickupController");
    Delete(g_env.explosions, "GrenadeExplosionController");
    Delete(g_env.lines, "LineClass");
    Delete(g_env.polyLines, "PLineClass");
    Delete(g_env.land, "LandSystemClass");
    Delete(g_env.settings, "EnvironmentSettings");
    Delete(g_env.lights, "LightSystemClass");
    Delete(g_env.sky, "SkyClass");
    Delete(g_env.grid, "TerrainElementGrid");
    Delete(g_env.textures, "TextureManager");
    Delete(EnvironmentSeam::Member::SoundFacade, "SoundFacade");
    SetEnvironmentDevice(nullptr);
    QV_Util::SetDrawDevice(nullptr);
    return true;
}

bool LoadEnvironment(const char* path) {
    win::DebugNote("LoadEnvironment: Enter\n");
    if (!g_env.land || !g_env.settings) {
        win::DebugOutput(
            "LoadEnvironment(): EnvLib_LandSystem was NULL. Make sure you initialized the environment system.\n");
        return false;
    }
    char text[EnvFile::kPathSize + 64];
    // The precision keeps to the 299 characters EnvFile stores. With 35 characters of fixed text
    // and the closing zero that is at most 335 bytes, inside the 364 of the buffer.
    std::snprintf(text, sizeof text, "LoadEnvironment() - Loading file: %.299s\n", path ? path : "");
    win::DebugNote(text);
    auto file = std::make_unique<EnvFile>();
    bool result = false;
    if (file->Open(path, "rb")) {
        win::DebugNote("LoadEnvironment() - Ready to parse World file.\n");
        WorldFileReader reader(*file, *g_env.settings);
        result = reader.Read();
        if (!result) {
            // Never half a world: what the file filled goes, as for a
            // missing file.
            UnloadEnvironment();
            // UnloadEnvironment has no step for the grid, so a failed read empties it separately.
            if (g_env.grid) g_env.grid->Clear();
        }
    } else {
        // Nothing is emptied on this path: a world loaded earlier stays as it was when the new
        // file does not open.
        win::DebugOutput("LoadEnvironment() - Error opening file.\n");
    }
    file->Close();
    return result;
}

// Empties what belongs to one world and leaves the singletons standing. It also serves a failed
// load, so it has to cope with a world that is only partly filled. Tracers, explosions, dirt, sky
// and settings have no step here.
bool UnloadEnvironment() {
    Note("DestroyTrees");
    EnvSeam().DestroyTrees();
    Note("ProjectileController::StopAll");
    if (g_env.projectiles) g_env.projectiles->StopAll();
    Empty(EnvironmentSeam::Member::MuzzleFlashes, "MuzzleFlashController::RemoveAll");
    Empty(EnvironmentSeam::Member::Smoke, "SmokeController::RemoveAll");
    Note("ModelManager::Clear");
    TheModelManager().Clear();
    Note("DestroyAllDividers");
    DestroyAllDividers();
    Note("CleanupAllBuildings");
    EnvSeam().DestroyBuildings();
    ForgetWorldBuildings();
    Note("LandSystemClass::Clear");
    if (g_env.land) g_env.land->Clear();
    Note("LightSystemClass::Unload");
    if (g_env.lights) g_env.lights->Unload();
    return true;
}

// The table holds plain copies of the pointers, so one taken before shutdown must not be used
// after it.
void GetEnvironmentObjects(EnvironmentObjects* table) {
    // The entries of members the seam does not list stay null.
    *table = EnvironmentObjects{};
    table->settings = g_env.settings;
    table->land = g_env.land;
    table->sky = g_env.sky;
    table->textureManager = g_env.textures;
    table->lines = g_env.lines;
    table->polyLines = g_env.polyLines;
    table->terrainElementGrid = g_env.grid;
    table->projectiles = g_env.projectiles;
    table->dirtKickups = g_env.dirtKickups;
    table->lights = g_env.lights;
    table->grenadeExplosions = g_env.explosions;
    table->tracers = g_env.tracers;
    // Called last because the reset at the top would wipe whatever the seam had entered.
    EnvSeam().ListMembers(*table);
}

// Only stores the numbers for GetEnvironmentCamera; the kit camera given at start-up is not moved.
void SetEnvironmentCamera(float x, float y, float z) {
    g_env.cameraX = x, g_env.cameraY = y, g_env.cameraZ = z;
}

void GetEnvironmentCamera(float* x, float* y, float* z) {
    *x = g_env.cameraX, *y = g_env.cameraY, *z = g_env.cameraZ;
}

// Does nothing before start-up or after shutdown, when there is no light system. EnvRestoreLights
// has the same check, so the pair can bracket drawing at any time.
void EnvApplyLights() {
    if (g_env.lights) g_env.lights->ApplyToDevice();
}

void EnvRestoreLights() {
    if (g_env.lights) g_env.lights->RestoreDevice();
}

// There is one observer at a time, and a new one replaces the last.
void SetEnvironmentStepObserver(void (*observer)(const char* step)) { g_observer = observer; }

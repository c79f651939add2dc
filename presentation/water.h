#pragma once
// The battlefield's animated water: water surfaces of the world file are
// kept by kind and drawn each frame with their texture cycling through
// numbered frames.
#include <cstdint>

#include "environment/render_list.h"
#include "environment/update_list.h"

struct StaticMesh;
namespace QV_Util { class Texture; }

constexpr int kWaterKinds = 50;
constexpr int kWaterNamedKinds = 30;
constexpr int kWaterInstances = 20;
constexpr int kWaterTextures = 100;

// One kind of water surface; record k holds kind k.
struct WaterKind {
    StaticMesh* mesh = nullptr;
    int32_t frameCounter = 0;
    int32_t speed = 0;
    int32_t textureCount = 0;
    uint8_t used = 0;
    float offset[3] = {};  // the model's atomic frame in the model
    float positions[kWaterInstances][3] = {};
    float headings[kWaterInstances] = {};  // degrees
    uint8_t texturesLoaded = 0;
    int32_t kindIndex = -1;
    int32_t instanceCount = 0;
    QV_Util::Texture* textures[kWaterTextures] = {};  // one reference each
};

// Made as a battle begins to load its world, before the world reader hands
// it the water models, and deleted as it unloads it; a windowless run makes
// none. Its construction resets the kind table; its destruction frees the
// kinds' meshes and textures.
class WaterAnimClass : public Renderable, public Updateable {
public:
    WaterAnimClass();
    ~WaterAnimClass() override;
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};
extern WaterAnimClass* TheWaterAnim;
// The height of the world's water, set by the water models; the camera's
// ground over water cells.
extern float WaterLevel;

// Takes a static object of the world file whose model is water (name
// without its folder prefix, position, heading in radians): true when it
// is one and the water keeps it; false leaves it to the static scenery
// (no water object alive, no such kind, a kind without frames, a kind
// already full).
bool AddWaterModel(const char* name, float x, float y, float z, float heading);
// The water animation's frame number (100 at start: the frames read per
// kind) and frame divider (2 at start: the draws each frame shows for);
// the console sets them.
extern int WaterFrameNumber;
extern int WaterFrameDivider;

// The kind record k (0 to kWaterKinds - 1) and the count of kinds in use.
const WaterKind& GetWaterKind(int k);
int32_t WaterKindsInUse();
// Clears every kind's used and textures-loaded bytes and the count of kinds
// in use, freeing nothing.
void ResetWaterKinds();

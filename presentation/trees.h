#pragma once
// The battlefield's trees: one instance per placed tree or bush, five
// level-of-detail meshes per kind (level 4 the nearest), each instance
// swaying slowly, faded or hidden near the camera and drawn farthest first
// with alpha blending through the device.
//
// The models are loaded only while the tree data's TreeAlphaSort is 0; the
// instances are made from the trees the world's read planted (the planting
// draws are lock-step and made below, whatever is drawn). Update and
// drawing are display only and follow the options' trees switch.
#include <cstdint>
#include <vector>

#include "environment/render_list.h"
#include "environment/tree_planting.h"
#include "environment/update_list.h"

namespace world { class Source; struct Tree; }
namespace QV_Util { class Texture; }
struct StaticMesh;

constexpr int kTreeLevels = 5;
// The visible list's first size; it grows with a world's trees and extras.
constexpr int kTreeVisibleEntries = 4000;
// Bushes of kinds 26-29 farther than this squared distance are not drawn.
constexpr float kTreeBushDistanceSq = 3600.0f;
// Turned onto every tree's heading, degrees.
constexpr float kTreeGlobalAngle = 0.0f;
// Texture flags of the kinds' textures: mip files, black colour key.
constexpr int32_t kTreeTextureFlags = 74;

struct TreeInstance {
    TreeInstance* previous = nullptr;
    TreeInstance* next = nullptr;
    float position[3] = {};  // x, ground height, z
    float scale = 1.0f;
    int32_t kind = 0;
    float heading = 0.0f;  // degrees
    int32_t level = 0;
    float alpha = 1.0f;
    float swayX = 0, swayY = 0;  // degrees
    float swayXSpeed = 0, swayYSpeed = 0;
    float swayXMax = 0, swayXMin = 0, swayYMax = 0, swayYMin = 0;
    float distanceSq = 0.0f;
    uint8_t visible = 0;
    uint8_t hidden = 0;
    // The land tile under the tree; -1 when it lies off the land.
    int32_t tileColumn = -1, tileRow = -1;
};

class TreeUpdaterRenderer : public Renderable, public Updateable {
public:
    TreeUpdaterRenderer();
    ~TreeUpdaterRenderer() override;
    void Render() override;
    int Query() override { return 0; }
    void Update(float seconds) override;
};
extern TreeUpdaterRenderer* TheTreeRenderer;

// Loads the 36 kinds' five levels and textures; nothing while TreeAlphaSort
// is set.
void LoadTreeModels();
// Destroys the tree renderer and every tree model (shutdown).
void UnloadTreeModels();
// Reads the tree chunk's payload (the world file then reads its end tag),
// plants the world's trees and places them; false when the chunk is not
// valid.
bool LoadWorldTrees(world::Source& file);
// Makes an instance of each planted tree, in planting order (what the
// world's read hands over once it has planted).
void PlaceTrees(const std::vector<PlantedTree>& planted);
// Deletes the tree renderer and every tree of the loaded world (per battle).
void DestroyTrees();

bool TreesPresent();
bool TreeModelsLoaded();
// The newest instance first.
TreeInstance* FirstTreeInstance();
int TreeInstanceCount();
// The instances the last update found visible, farthest first, then null.
const std::vector<TreeInstance*>& VisibleTrees();
// A kind's mesh of a level and its texture; null when not loaded.
const StaticMesh* TreeMesh(int kind, int level);
QV_Util::Texture* TreeTexture(int kind);
// The kind whose texture a kind shares.
int TreeTextureKind(int kind);

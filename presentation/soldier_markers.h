#pragma once
// The markers drawn over the units of a running battle: nation badges,
// the animated badges of selected groups, the pointers over the selected
// soldier and the unit under the cursor, and the blood decals beside
// casualties, each one textured quad. The controller also owns the marker
// texture table and the quad the order markers draw shadows and decals
// with, holds the frame's marker elements (arc pieces and order lines) and
// draws the debug cell points. Alive while a world is loaded.
#include <cstdint>

#include "core/counted_ref.h"
#include "environment/geometry.h"
#include "environment/render_list.h"
#include "gfx/device.h"
#include "presentation/marker_elements.h"

class full_group;
class soldier;
namespace kit { class Texture; }

class SoldierDataGraphicsController : public Renderable {
public:
    static constexpr int kFrameElements = 6096;
    static constexpr int kTextures = 50;
    static constexpr int kShadowTexture = 15;

    SoldierDataGraphicsController();
    ~SoldierDataGraphicsController() override;
    void Render() override;
    int Query() override { return 0; }

    void DrawSoldierMarkers();
    // Code 0: the blood decal.
    void DrawSoldierMarker(soldier& unit, int32_t code, float heightOffset);
    void DrawPointMarker(const Vec3& point, int32_t texture, float heightOffset);
    void DrawDebugPoints();
    // The quad with this world transform and texture of the table (none:
    // untextured).
    void DrawQuad(const gfx::Matrix& world, int32_t texture);
    kit::Texture* GetTexture(int32_t index) const;

    // The frame's elements: the slot keeps one reference. An element that
    // finds every slot used is not kept (false).
    bool AddFrameElement(MarkerElement* element);
    int32_t FrameElementCount() const { return frameElementCount_; }
    MarkerElement* FrameElement(int32_t slot) const;
    // Releases the elements collected for the frame; called after every
    // element pass.
    void ReleaseFrameElements();

    // A phase outside 0-3 becomes 0, then it grows by one.
    static void AdvanceGroupRing(soldier& unit, full_group& group);

    // Nothing binds the debug-points switch; tests set it. The selector
    // picks the kind drawn with texture 16.
    static uint8_t DebugPointsSwitch;
    static int32_t DebugKindSelector;

private:
    QV_Util::Ref<MarkerElement> frameElements_[kFrameElements];
    int32_t frameElementCount_ = 0;
    kit::Texture* textures_[kTextures] = {};
};

// Made as a battle loads its world and deleted as it unloads it; null
// otherwise, and in a windowless run.
extern SoldierDataGraphicsController* TheSoldierDataGraphicsController;

// The local side of a marker pass: the input controller's focus unit's, -1
// without one.
int32_t MarkerLocalSide();
// Footprint of a unit's vehicle (world units); 0 for a man.
void MarkerVehicleFootprint(soldier& unit, float* width, float* length);
// The unit's drawn model, null when it has none.
class ClumpWrapperClass;
ClumpWrapperClass* MarkerUnitModel(const soldier& unit);

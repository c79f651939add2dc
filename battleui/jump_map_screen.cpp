// The jump map.
#include "battleui/jump_map_screen.h"

#include <algorithm>
#include <vector>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/options.h"
#include "battleui/battle_map.h"
#include "battleui/overlay_map_screen.h"
#include "core/angles.h"
#include "core/bitmap.h"
#include "core/draw_device.h"
#include "gfx/device.h"
#include "services/audio.h"
#include "services/debug_switches.h"
#include "services/direct_input.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "ui/interface_controller.h"
#include "view/camera.h"

namespace {

// Draws a corner map of the battle and turns clicks on it into camera jumps. Opening builds the
// frame and map gadgets and loads the pictures; each render draws the gadgets first, then victory
// markers, group dots and the camera arrow over them. Drawing and clicking both convert through
// the same current view, so a click means the world place drawn there. The shown switch and the
// quarter turn live in TheOptions, and a turn made here is passed on to the overlay map as well.
constexpr int32_t kOneBitAlpha = 8;
constexpr int kDotSize = 4;
const QV_UI::Rect kFrameRect{829, -5, 1029, 195};
const QV_UI::Rect kMapRect{JumpMapScreen::MapLeft, JumpMapScreen::MapTop, JumpMapScreen::MapRight,
                           JumpMapScreen::MapBottom};

bool InsideMap(int x, int y) {
    return x >= kMapRect.left && x <= kMapRect.right && y >= kMapRect.top && y <= kMapRect.bottom;
}

void DrawAt(QV_Util::Bitmap* picture, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (!picture) return;
    QV_UI::PlaceBitmap(*picture, {left, top, left + width, top + height});
    QV_UI::DrawBitmap(*picture);
}

// Works on a copy of the centre, because WorldToMap overwrites the point it is given.
void DrawDot(QV_Util::Bitmap* dot, const full_group& group) {
    Vec3 p = group.centre;
    JumpMapScreen::WorldToMap(p);
    DrawAt(dot, int32_t(p.x), int32_t(p.z), kDotSize, kDotSize);
}

}  // namespace

JumpMapScreen::JumpMapScreen() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

JumpMapScreen& JumpMapScreen::Get() {
    static JumpMapScreen map;
    return map;
}

// Built anew on each call and never stored, so both conversions and the arrow's turn come from the
// current view.
MapView JumpMapScreen::CurrentView() { return BattleMapView(MapLeft, MapTop, MapSize, MapSize); }

void JumpMapScreen::WorldToMap(Vec3& point) { MapPointToScreen(CurrentView(), point); }

void JumpMapScreen::MapToWorld(Vec3& point) { MapPointToWorld(CurrentView(), point); }

// Keeps the camera's height above the ground, not its absolute height: an eye at 130 over ground
// at 100 is 30 up, so where MapToWorld leaves p.y at 40 it lands at 70.
void JumpMapScreen::JumpCamera(int x, int y) {
    const Vec3 eye = CameraClass::GetPosition();
    float aboveGround = 0;
    if (MapHasLand()) {
        float ground = 0;
        // Where no ground is found under the eye, its whole height counts as the height above
        // ground.
        aboveGround = MapGroundHeight(eye.x, eye.z, ground) ? eye.y - ground : eye.y;
    }
    Vec3 p{float(x), 0, float(y)};
    MapToWorld(p);
    CameraClass::SetPosition(p.x, p.y + aboveGround, p.z);
    // A jump ends any following of a group or unit. The test reads the mode, so it has to come
    // before the mode is cleared.
    if (CameraFollow.mode != 0) CameraFollow.modeChanged = 0;
    CameraFollow.mode = 0;
}

// The local side's groups always show. Others stay hidden during deployment, even with
// enemy_always_visible on; only the debug switch overrides that. Afterwards they need that option,
// a visibility of exactly 3, or the debug switch.
bool JumpMapScreen::IsGroupShown(const full_group& group) {
    if (TheOptions && group.side == TheOptions->side) return true;
    const bool all = DebugShowAll != 0;
    return (!MapInDeployment() || all) &&
           ((TheOptions && TheOptions->enemy_always_visible) || group.visibility == 3 || all);
}

// The option flips first and is the lasting state; the window then follows it. While the overlay
// map is on the stack, switching on changes only the option and pushes nothing.
void JumpMapScreen::Toggle() {
    QV_AI::AIOptionsC* options = TheOptions;
    if (!options) return;
    options->jump_map = options->jump_map ? 0 : 1;
    JumpMapScreen& map = Get();
    if (options->jump_map) {
        if (!map.IsOnStack() && !OverlayMapScreen::Get().IsOnStack() && TheInterfaceController)
            TheInterfaceController->PushWindow(&map, 0);
    } else if (map.IsOnStack()) {
        map.RequestClose();
    }
}

void JumpMapScreen::ApplyOrientation() {
    QV_UI::Gadget* map = GetGadget(1);
    QV_Util::Bitmap* picture = map ? map->GetImage(0) : nullptr;
    if (!picture) return;
    // The mask keeps the turn within 0 to 3, so the angle is 0, 90, 180 or 270 degrees.
    picture->angle = 90 * (TheOptions ? TheOptions->overlay_rotation & 3 : 0);
    picture->dirty = true;
}

void JumpMapScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    auto* frame = new QV_UI::Gadget;
    frame->SetRect(kFrameRect);
    frame->SetImage(0, "Common\\jmapframe.bmp", 0);
    frame->Disable();
    SetGadget(frame, 0);
    auto* map = new QV_UI::Gadget;
    map->SetRect(kMapRect);
    map->SetImage(0, WorldMapPicture("JumpMaps\\", "_jump.bmp"), 0);
    // ApplyOrientation and HandleInput look the map up by this number, so it must stay 1.
    SetGadget(map, 1);
    allied_ = QV_UI::LoadBitmap("Gizmos\\Allied_VL_Minor.bmp", 0);
    axis_ = QV_UI::LoadBitmap("Gizmos\\Axis_VL_Minor.bmp", 0);
    neutral_ = QV_UI::LoadBitmap("Gizmos\\Neutral_VL_Minor.bmp", 0);
    ownDot_ = QV_UI::LoadBitmap("Gizmos\\Blue_Dot.bmp", kOneBitAlpha);
    enemyDot_ = QV_UI::LoadBitmap("Gizmos\\Red_Dot.bmp", kOneBitAlpha);
    selectedDot_ = QV_UI::LoadBitmap("Gizmos\\Yellow_Dot.bmp", kOneBitAlpha);
    arrow_ = QV_Util::Texture::Load("Gizmos\\Camera_Arrow1.bmp", kOneBitAlpha);
    SetOpen(true);
}

void JumpMapScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    for (QV_UI::BitmapRef* b : {&allied_, &axis_, &neutral_, &ownDot_, &enemyDot_, &selectedDot_}) b->Release();
    arrow_.Release();
}

void JumpMapScreen::Reset() {
    GameWindowClass::Reset();
    // False is the phase in which engaged groups' dots are drawn, so blinking starts with them
    // visible.
    blinkPhase_ = false;
    blinkClock_ = 0;
}

// Counts whole milliseconds and carries what is left past a period into the next one. A long frame
// flips once per full period, so one spanning two periods ends in the phase it began with.
void JumpMapScreen::UpdateBlink(float seconds) {
    blinkClock_ += int32_t(seconds * 1000.0f);
    while (blinkClock_ >= BlinkMs) {
        blinkClock_ -= BlinkMs;
        blinkPhase_ = !blinkPhase_;
    }
}

void JumpMapScreen::Update(float seconds) {
    GameWindowClass::Update(seconds);
    keep_music_playing();
    UpdateBlink(seconds);
}

void JumpMapScreen::Render() {
    GameWindowClass::Render();
    DrawOverlays();
    // Drawn last so that the fade covers the overlays too.
    RenderFade();
}

void JumpMapScreen::DrawOverlays() {
    DrawVictoryLocations();
    DrawGroups();
    DrawCameraArrow();
}

void JumpMapScreen::DrawVictoryLocations() {
    // As floats these keep the fraction in the division below: cell 10 of 100 across an extent of
    // 2000 lies at 2000 * 10.5 / 100 = 210. A map without size is left out before it can divide by
    // zero.
    const float mw = float(QAI::CMapManager::GetWidth()), mh = float(QAI::CMapManager::GetHeight());
    if (mw <= 0 || mh <= 0) return;
    const MapView view = CurrentView();
    const int localSide = QAI::CPlayerManager::GetLocalSide();
    for (const QAI::CMapCell& cell : QAI::CMapManager::GetCells()) {
        if (cell.victoryController == -1) continue;
        QV_Util::Bitmap* marker = nullptr;
        // Only the local side's own locations show their colours. One held by the other side gets
        // the neutral picture, just like an unheld one.
        switch (cell.victoryController) {
            case 0: marker = localSide == 0 ? allied_.Get() : neutral_.Get(); break;
            case 1: marker = localSide == 1 ? axis_.Get() : neutral_.Get(); break;
            case 2: marker = neutral_.Get(); break;
            default: break;
        }
        if (!marker) continue;
        // The cell's centre, where the overlay map shows it too.
        Vec3 p{view.extentX * (float(cell.x) + 0.5f) / mw, 0, view.extentZ * (float(cell.y) + 0.5f) / mh};
        WorldToMap(p);
        int32_t w = 0, h = 0;
        QV_UI::BitmapImageSize(*marker, w, h);
        // Half the picture's size is taken off to centre it: 16 pixels wide at 900 starts at 892.
        DrawAt(marker, int32_t(p.x) - w / 2, int32_t(p.z) - h / 2, w, h);
    }
}

// Selected groups of the player's side are left out of the first pass; otherwise their own-side
// dot would show whenever the yellow one blinks off. Dots of the other side never blink, engaged
// or not.
void JumpMapScreen::DrawGroups() {
    const int32_t playerSide = TheOptions ? TheOptions->side : 0;
    for (int32_t g = 0; g < MapGroupCount(); ++g) {
        const full_group* group = MapGroupAt(g);
        if (!group || !IsGroupShown(*group) || group->status != GroupInPlay) continue;
        if (group->side != playerSide)
            DrawDot(enemyDot_.Get(), *group);
        else if (!TheSelection.Contains(g) && !(group->engaged && blinkPhase_))
            DrawDot(ownDot_.Get(), *group);
    }
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < TheSelection.GetCount(); ++i) selected.push_back(TheSelection.GetAt(i));
    // Table order, not the order of selecting, decides which of two overlapping dots ends on top:
    // the higher index.
    std::sort(selected.begin(), selected.end());
    for (int32_t g : selected) {
        const full_group* group = MapGroupAt(g);
        if (group && !(group->engaged && blinkPhase_)) DrawDot(selectedDot_.Get(), *group);
    }
}

void JumpMapScreen::DrawCameraArrow() {
    gfx::Device* device = QV_Util::DrawDevice();
    QV_Util::Texture* arrow = arrow_.Get();
    if (!device || !arrow) return;
    Vec3 p = CameraClass::GetPosition();
    WorldToMap(p);
    float corners[4][2];
    CameraArrowCorners(p.x, p.z, CameraClass::GetAngles().x * DegreesPerRadianLow, CurrentView().turns, corners);
    const gfx::Color white = gfx::MakeColor(255, 255, 255, 255);
    // Corners 0 to 3 take the picture's top left, top right, bottom left and bottom right, so the
    // two triangles share the edge from 1 to 2.
    const float us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    gfx::ScreenVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], 0.0f, 1.0f, white, us[i], vs[i]};
    // The strip's two triangles.
    static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    // The states the arrow changes are put back when it is drawn.
    gfx::SavedStates saved(*device);
    saved.Set(gfx::RenderState::AlphaBlendEnable, 1);
    saved.Set(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    saved.Set(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    // Without depth test and writes the arrow cannot be hidden by the scene and leaves nothing in
    // the depth buffer.
    saved.Set(gfx::RenderState::ZEnable, 0);
    saved.Set(gfx::RenderState::ZWriteEnable, 0);
    saved.Set(gfx::RenderState::CullMode, gfx::CullNone);
    saved.Set(gfx::RenderState::AlphaTestEnable, 0);
    saved.Set(gfx::RenderState::Lighting, 0);
    saved.Set(gfx::RenderState::FogEnable, 0);
    // Multiplying by the white vertex colour leaves the picture's own colours and alpha unchanged.
    saved.Set(0, gfx::StageState::ColorOp, gfx::OpModulate);
    saved.Set(0, gfx::StageState::ColorArg1, gfx::ArgTexture);
    saved.Set(0, gfx::StageState::ColorArg2, gfx::ArgDiffuse);
    saved.Set(0, gfx::StageState::AlphaOp, gfx::OpModulate);
    saved.Set(0, gfx::StageState::AlphaArg1, gfx::ArgTexture);
    saved.Set(0, gfx::StageState::AlphaArg2, gfx::ArgDiffuse);
    saved.SetTexture(0, arrow->GetSurface());
    device->DrawIndexedPrimitive(gfx::Primitive::TriangleList, gfx::FvfScreen, v, 4, kIndices, 6);
}

bool JumpMapScreen::HandleInput(float seconds) {
    if (IsCloseRequested()) return false;
    const DirectInputClass* in = TheDirectInput;
    // Depends on the cursor alone, so the map claims input over its area even when no button was
    // pressed.
    const bool consumed = in && InsideMap(in->cursorX, in->cursorY);
    GameWindowClass::HandleInput(seconds);
    QV_UI::Gadget* map = GetGadget(1);
    // With the option off, clicks do nothing here, but the area is still claimed.
    if (!map || !TheOptions || !TheOptions->jump_map) return consumed;
    if (map->WasLeftClicked() && in) JumpCamera(in->cursorX, in->cursorY);
    if (map->WasRightClicked()) {
        // Wraps after four quarter turns: (3 + 1) & 3 is 0. Both maps read this option, so both
        // pictures are brought in line at once.
        TheOptions->overlay_rotation = (TheOptions->overlay_rotation + 1) & 3;
        ApplyOrientation();
        OverlayMapScreen::SyncOrientation();
    }
    return consumed;
}

// The overlay map.
#include "battleui/overlay_map_screen.h"

#include <algorithm>
#include <string>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "battleui/battle_map.h"
#include "battleui/in_game_panel.h"
#include "battleui/jump_map_screen.h"
#include "battleui/order_plotting.h"
#include "core/bitmap.h"
#include "presentation/marker_elements.h"
#include "presentation/soldier_markers.h"
#include "services/audio.h"
#include "services/debug_switches.h"
#include "services/direct_input.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "ui/interface_controller.h"

namespace {

constexpr int32_t kOneBitAlpha = 8;
// The frame reaches 8 pixels beyond the map at the left and top and 9 at the right and bottom.
const QV_UI::Rect kFrameRect{237, 42, 787, 592};
const QV_UI::Rect kMapRect{OverlayMapScreen::MapLeft, OverlayMapScreen::MapTop, OverlayMapScreen::MapRight,
                           OverlayMapScreen::MapBottom};
// The order is fixed by the index symbol + size in RenderVictoryLocations: each side's minor
// picture comes first and its major one follows.
const char* const kLocationPictures[6] = {"Gizmos\\Allied_VL_Minor.bmp",  "Gizmos\\Allied_VL_Major.bmp",
                                          "Gizmos\\Axis_VL_Minor.bmp",    "Gizmos\\Axis_VL_Major.bmp",
                                          "Gizmos\\Neutral_VL_Minor.bmp", "Gizmos\\Neutral_VL_Major.bmp"};
// Each value is the index of that side's minor picture in kLocationPictures, which is why they go
// up by two.
enum LocationSymbol { AlliedSymbol = 0, AxisSymbol = 2, NeutralSymbol = 4, NoSymbol = -1 };

bool Inside(const QV_UI::Rect& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// The caller hands the new gadget on, either to the window by SetGadget or to a GadgetRef.
QV_UI::Gadget* NewGadget(const QV_UI::Rect& rect, const QV_Util::String& picture, int32_t flags) {
    auto* gadget = new QV_UI::Gadget;
    gadget->SetRect(rect);
    gadget->SetImage(0, picture, flags);
    return gadget;
}

// The side picks the folder and the type row the number: icon 12 of side 0 becomes
// USGroupIcons\12.bmp. The row must be valid, so BuildIcons drops groups with a negative one
// first.
QV_Util::String IconPicture(const full_group& group) {
    std::string name = group.side == 0 ? "USGroupIcons\\" : group.side == 1 ? "GEGroupIcons\\" : "";
    name += std::to_string(GroupTypeTable::GetIconNumber(group.type_row)) + ".bmp";
    return QV_Util::String(name.c_str());
}

// The symbol a victory location shows the local player: his own side's
// holdings in its colour, everything else neutral.
int LocationSymbolOf(int32_t controller, int localSide) {
    // An enemy-held location looks the same as an unheld one. With local side 0, controller 1
    // gives NeutralSymbol; a controller outside 0-2 gives no symbol at all.
    switch (controller) {
        case 0: return localSide == 0 ? AlliedSymbol : NeutralSymbol;
        case 1: return localSide == 1 ? AxisSymbol : NeutralSymbol;
        case 2: return NeutralSymbol;
        default: return NoSymbol;
    }
}

// The icon rectangle of a point on the map, 38 x 31 pixels, kept on the
// map: a group at its edge (or beyond it) would draw its icon over the
// frame and the battlefield around it.
QV_UI::Rect IconRect(const Vec3& centre) {
    Vec3 p = centre;
    OverlayMapScreen::WorldToScreen(p);
    // The margins match the halves of the icon. A group at screen x 250 is moved to 245 + 19 =
    // 264, so its icon spans 245 to 283 and just touches the map's left edge.
    const int32_t x = std::clamp(int32_t(p.x), kMapRect.left + 19, kMapRect.right - 19);
    const int32_t y = std::clamp(int32_t(p.z), kMapRect.top + 15, kMapRect.bottom - 16);
    return {x - 19, y - 15, x + 19, y + 16};
}

// The screen point of an ownership cell's centre.
Vec3 CellCentreOnMap(int32_t cx, int32_t cy, const MapView& view) {
    // The divisions need a grid with a width and height above 0, which both callers check first.
    // On a map 1000 units wide with 10 columns, column 3 has its centre at 3.5 * 1000 / 10 = 350,
    // which is then turned and scaled to the screen.
    const float mw = float(QAI::CMapManager::GetWidth()), mh = float(QAI::CMapManager::GetHeight());
    Vec3 p{(float(cx) + 0.5f) * view.extentX / mw, 0.0f, (float(cy) + 0.5f) * view.extentZ / mh};
    OverlayMapScreen::WorldToScreen(p);
    return p;
}

}  // namespace

OverlayMapScreen::OverlayMapScreen() : GameWindowClass(true) {
    SetFlags(QV_UI::WindowShowsCursor);
    // -1 ends a list of icons, and the loops over the icons stop at the first one. Filling both
    // lists here makes them read as empty before the first Open.
    for (int n = 0; n < IconCount; ++n) ownGroups_[n] = enemyGroups_[n] = -1;
}

OverlayMapScreen& OverlayMapScreen::Get() {
    static OverlayMapScreen map;
    return map;
}

// The view is built anew on each call, so no stored copy has to be updated when the orientation
// changes.
MapView OverlayMapScreen::CurrentView() { return BattleMapView(MapLeft, MapTop, MapSize, MapSize); }

void OverlayMapScreen::WorldToScreen(Vec3& point) { MapPointToScreen(CurrentView(), point); }

void OverlayMapScreen::ScreenToWorld(Vec3& point) { MapPointToWorld(CurrentView(), point); }

void OverlayMapScreen::UnrotatePoint(Vec3& point) { UnturnMapPoint(CurrentView(), point.x, point.z); }

// The answer is false while the map is off the stack, even for a point within its area.
bool OverlayMapScreen::IsOverMap(int x, int y) { return Get().IsOnStack() && Inside(kMapRect, x, y); }

// Picking, placing and drawing all ask this, so what can be picked agrees with what is drawn.
// Being spotted does not count during deployment, while the debug switch and the option work in
// both phases.
bool OverlayMapScreen::IsEnemyShown(const full_group& group) {
    if (DebugShowAll) return true;
    if (!MapInDeployment() && group.visibility == 3) return true;
    return TheOptions && TheOptions->enemy_always_visible;
}

full_group* OverlayMapScreen::PickEnemyGroup(int x, int y) {
    const OverlayMapScreen& map = Get();
    // Where icons overlap, the lowest index wins.
    for (int n = 0; n < IconCount && map.enemyGroups_[n] != -1; ++n) {
        const QV_UI::Gadget* icon = map.enemyIcons_[n].Get();
        full_group* group = MapGroupAt(map.enemyGroups_[n]);
        // PlaceIcons stops moving the icon of an enemy that is no longer shown, so its rectangle
        // stays at the last place. The visibility test keeps that stale rectangle from being
        // picked.
        if (icon && Inside(icon->GetHitRect(), x, y) && group && IsEnemyShown(*group)) return group;
    }
    return nullptr;
}

void OverlayMapScreen::Toggle() {
    QV_AI::AIOptionsC* options = TheOptions;
    if (!options) return;
    options->overlay_map_shown = options->overlay_map_shown ? 0 : 1;
    // Plotting picks through the map's conversions while the map is shown, so a plot begun under
    // one mode is dropped before the mode changes, in either direction.
    if (TheOrderPlottingController) TheOrderPlottingController->CancelPlot();
    InterfaceControllerClass* stack = TheInterfaceController;
    OverlayMapScreen& overlay = Get();
    JumpMapScreen& jump = JumpMapScreen::Get();
    if (options->overlay_map_shown) {
        // The jump map is asked to close before the overlay is pushed, since the two may not be
        // shown together.
        if (jump.IsOnStack()) jump.RequestClose();
        if (!overlay.IsOnStack() && stack) stack->PushWindow(&overlay, 0);
    } else {
        if (overlay.IsOnStack()) overlay.RequestClose();
        // The jump map comes back only if its own option is on.
        if (options->jump_map && !jump.IsOnStack() && stack) stack->PushWindow(&jump, 0);
    }
}

// Gadget 1 is the map picture made in Open; until it exists this does nothing.
void OverlayMapScreen::SyncOrientation() {
    QV_UI::Gadget* map = Get().GetGadget(1);
    QV_Util::Bitmap* picture = map ? map->GetImage(0) : nullptr;
    if (!picture) return;
    // The mask keeps the turn within 0-3, giving 0, 90, 180 or 270 degrees: a rotation of 5
    // becomes 1, a quarter turn.
    picture->angle = 90 * (TheOptions ? TheOptions->overlay_rotation & 3 : 0);
    picture->dirty = true;
}

void OverlayMapScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    QV_UI::Gadget* frame = NewGadget(kFrameRect, "Common\\mapframe.bmp", 0);
    frame->Disable();
    SetGadget(frame, 0);
    // The index must stay 1, because SyncOrientation finds the picture by it.
    SetGadget(NewGadget(kMapRect, WorldMapPicture("Editor\\", ".bmp"), 0), 1);
    BuildIcons();
    for (int n = 0; n < 6; ++n) locations_[n] = QV_UI::LoadBitmap(kLocationPictures[n], 0);
    territory_ = QV_UI::LoadBitmap("Editor\\whitebox.bmp", 0);
    // Half opacity lets the map show through the territory boxes.
    if (territory_) QV_UI::SetBitmapAlpha(*territory_, 0.5f);
    SetOpen(true);
}

// Fills the two lists without gaps, in group order. Entry n of a group list goes with icon n, and
// for own groups also with selector n. A side's groups beyond the twentieth get no icon.
void OverlayMapScreen::BuildIcons() {
    for (int n = 0; n < IconCount; ++n) ownGroups_[n] = enemyGroups_[n] = -1;
    const int32_t playerSide = TheOptions ? TheOptions->side : 0;
    int own = 0, enemy = 0;
    for (int32_t g = 0; g < MapGroupCount(); ++g) {
        const full_group* group = MapGroupAt(g);
        if (!group || group->type_row < 0) continue;
        const QV_UI::Rect nowhere{};
        if (group->side == playerSide) {
            if (own == IconCount) continue;
            ownGroups_[own] = g;
            ownIcons_[own] = NewGadget(nowhere, IconPicture(*group), 0);
            // The icons stay hidden between frames, and RenderIcons draws them by DrawHidden, so
            // they come after the territory and the victory locations.
            ownIcons_[own]->Hide();
            AddGadget(ownIcons_[own++].Get());
        } else if (group->side == 0 || group->side == 1) {
            // A group of neither side is nobody's enemy: it gets no icon.
            if (enemy == IconCount) continue;
            enemyGroups_[enemy] = g;
            enemyIcons_[enemy] = NewGadget(nowhere, IconPicture(*group), 0);
            enemyIcons_[enemy]->Hide();
            enemyIcons_[enemy]->Disable();
            AddGadget(enemyIcons_[enemy++].Get());
        }
    }
    // There is one selector for each possible own icon, whether or not that icon was built.
    for (QV_UI::GadgetRef& selector : selectors_) {
        selector = NewGadget({}, "InGame\\Selector.bmp", kOneBitAlpha);
        selector->Hide();
        selector->Disable();
        AddGadget(selector.Get());
    }
}

void OverlayMapScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    for (QV_UI::BitmapRef& b : locations_) b.Release();
    territory_.Release();
    for (int n = 0; n < IconCount; ++n) {
        // The lists are emptied together with the icons, so PickEnemyGroup and the loops find no
        // entry whose gadget is gone.
        ownGroups_[n] = enemyGroups_[n] = -1;
        ownIcons_[n].Release();
        enemyIcons_[n].Release();
        selectors_[n].Release();
    }
    // The map may be closed by other ways than Toggle. Clearing the flag here keeps it from
    // claiming a map that is no longer open.
    if (TheOptions) TheOptions->overlay_map_shown = 0;
}

void OverlayMapScreen::PlaceIcons() {
    for (int n = 0; n < IconCount && ownGroups_[n] != -1; ++n) {
        const full_group* group = MapGroupAt(ownGroups_[n]);
        if (!group || !ownIcons_[n]) continue;
        const QV_UI::Rect rect = IconRect(group->centre);
        ownIcons_[n]->SetRect(rect);
        // Only the selector of a selected group is moved; RenderIcons draws no others.
        if (selectors_[n] && TheSelection.Contains(ownGroups_[n])) selectors_[n]->SetRect(rect);
    }
    for (int n = 0; n < IconCount && enemyGroups_[n] != -1; ++n) {
        const full_group* group = MapGroupAt(enemyGroups_[n]);
        if (group && enemyIcons_[n] && IsEnemyShown(*group)) enemyIcons_[n]->SetRect(IconRect(group->centre));
    }
}

void OverlayMapScreen::Update(float seconds) {
    GameWindowClass::Update(seconds);
    keep_music_playing();
    // Groups move during battle, so the rectangles are set again on each update while the map is
    // on the stack.
    if (IsOnStack()) PlaceIcons();
}

// The gadget is left hidden whatever its state was before the call.
void OverlayMapScreen::DrawHidden(QV_UI::Gadget* gadget) {
    if (!gadget) return;
    gadget->Show();
    gadget->Draw();
    gadget->Hide();
}

// One white box serves every cell: it is tinted, placed and drawn before the next cell changes it.
// Cells owned by neither side are skipped.
void OverlayMapScreen::RenderTerritory() {
    QV_Util::Bitmap* box = territory_.Get();
    const int32_t mw = QAI::CMapManager::GetWidth(), mh = QAI::CMapManager::GetHeight();
    if (!box || mw <= 0 || mh <= 0) return;
    const MapView view = CurrentView();
    // A quarter turn lays the grid's columns along the screen's y.
    const bool odd = (view.turns & 1) != 0;
    // The cell's size follows the turn. With a grid of 10 by 8, an unturned cell is 533 / 10 = 53
    // wide and 533 / 8 = 66 high, and a quarter turn swaps the two. The fraction is cut off.
    const int32_t w = int32_t(float(MapSize) / float(odd ? mh : mw));
    const int32_t h = int32_t(float(MapSize) / float(odd ? mw : mh));
    for (const QAI::CMapCell& cell : QAI::CMapManager::GetCells()) {
        if (cell.owner != 0 && cell.owner != 1) continue;
        const Vec3 p = CellCentreOnMap(cell.x, cell.y, view);
        if (cell.owner == 0)
            box->red = 0, box->green = 0, box->blue = 255;
        else
            box->red = 255, box->green = 0, box->blue = 0;
        const int32_t left = int32_t(p.x - float(w) / 2), top = int32_t(p.z - float(h) / 2);
        QV_UI::PlaceBitmap(*box, {left, top, left + w, top + h});
        box->Draw(0);
    }
}

void OverlayMapScreen::RenderVictoryLocations() {
    const MapView view = CurrentView();
    const int localSide = QAI::CPlayerManager::GetLocalSide();
    if (QAI::CMapManager::GetWidth() <= 0 || QAI::CMapManager::GetHeight() <= 0) return;
    for (const QAI::CMapCell& cell : QAI::CMapManager::GetCells()) {
        if (cell.victoryController == -1) continue;
        // Four points make a major location and two a minor one. A cell worth any other number is
        // not drawn.
        const int size = cell.victoryPoints == 4 ? 1 : cell.victoryPoints == 2 ? 0 : -1;
        const int symbol = LocationSymbolOf(cell.victoryController, localSide);
        if (size < 0 || symbol == NoSymbol) continue;
        // For a local side of 1, its own four-point location gives 2 + 1 = 3, the major Axis
        // picture.
        QV_Util::Bitmap* picture = locations_[symbol + size].Get();
        if (!picture) continue;
        const Vec3 p = CellCentreOnMap(cell.x, cell.y, view);
        int32_t w = 0, h = 0;
        // The picture keeps its own size and is centred on the cell, unlike the territory boxes,
        // which are stretched to the cell.
        QV_UI::BitmapImageSize(*picture, w, h);
        const int32_t left = int32_t(p.x) - w / 2, top = int32_t(p.z) - h / 2;
        QV_UI::PlaceBitmap(*picture, {left, top, left + w, top + h});
        picture->Draw(0);
    }
}

void OverlayMapScreen::RenderIcons() {
    for (int n = 0; n < IconCount && ownGroups_[n] != -1; ++n) {
        DrawHidden(ownIcons_[n].Get());
        // The selector is drawn right after its icon and so lies on top of it.
        if (TheSelection.Contains(ownGroups_[n])) DrawHidden(selectors_[n].Get());
    }
    for (int n = 0; n < IconCount && enemyGroups_[n] != -1; ++n) {
        const full_group* group = MapGroupAt(enemyGroups_[n]);
        if (group && IsEnemyShown(*group)) DrawHidden(enemyIcons_[n].Get());
    }
}

// The order is back to front: window, territory, victory locations, icons, markers, fade. The
// soldier graphics' frame elements are released only after the markers have been drawn.
void OverlayMapScreen::Render() {
    GameWindowClass::Render();
    if (MapInDeployment()) RenderTerritory();
    RenderVictoryLocations();
    RenderIcons();
    MarkerElement::UpdateAll();
    MarkerElement::RenderAll();
    if (TheSoldierDataGraphicsController) TheSoldierDataGraphicsController->ReleaseFrameElements();
    RenderFade();
}

bool OverlayMapScreen::HandleInput(float seconds) {
    if (IsCloseRequested()) return false;
    GameWindowClass::HandleInput(seconds);
    const DirectInputClass* in = TheDirectInput;
    if (OrderPlottingController* plotter = TheOrderPlottingController; plotter && in) {
        // Off the map the previews are hidden and the plotter is not updated from here. The Hide
        // and Show calls are made only when the state has to change.
        if (!Inside(kMapRect, in->cursorX, in->cursorY)) {
            if (!plotter->ArePreviewsHidden()) plotter->HidePreviews();
        } else {
            if (plotter->ArePreviewsHidden()) plotter->ShowPreviews();
            plotter->Update(0);
        }
    }
    bool clicked = false;
    InGamePanel& panel = InGamePanel::Get();
    // The loop does not stop at a hit, so each clicked icon is passed on. A click counts as
    // handled even when its group has no monitor.
    for (int n = 0; n < IconCount && ownGroups_[n] != -1; ++n) {
        QV_UI::Gadget* icon = ownIcons_[n].Get();
        if (!icon || !icon->WasLeftClicked()) continue;
        clicked = true;
        // Icons count the player's typed groups, monitors every group of
        // the local side: the icon's own group goes by its monitor.
        const int32_t monitor = panel.MonitorOfGroup(ownGroups_[n]);
        if (monitor >= 0) panel.OnGroupMonitorClicked(monitor);
    }
    return clicked;
}

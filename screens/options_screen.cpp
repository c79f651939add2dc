// The options screen.
#include "screens/options_screen.h"

#include "battle/options.h"
#include "core/bitmap.h"
#include "core/util_library.h"
#include "environment/texture_cache.h"
#include "presentation/trees.h"
#include "screens/main_menu_screen.h"
#include "services/audio.h"
#include "ui/drawing.h"
#include "ui/radio.h"
#include "ui/text_edit.h"

namespace {

// Lets the player edit a working copy of the options record. Build fills settings_ from the record
// and creates the gadgets from it; OnInput then changes only that copy. Leaving by the back arrow
// makes NextScreen write the copy to the record and save it. Music is the exception, since
// UpdateScreen starts or stops it while the screen is still open.
constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
constexpr float kChoiceCountdown = 0.45f;
// Both step tables share this length, which lets ShowStepper and Step take a bare pointer. A table
// of another length would need its count passed along.
constexpr int32_t kStepCount = 5;
// Draw distance and camera maximum height.
constexpr int32_t kFarSteps[kStepCount] = {100, 150, 200, 250, 300};
// Camera minimum height. Step tables must ascend, because their first and last entries are taken
// as the limits; here these match the clamp to 2 and 25 in WriteSettings.
constexpr int32_t kLowSteps[kStepCount] = {2, 8, 14, 20, 25};
constexpr const char* kClick = "ClickD.wav";
constexpr const char* kOnButton = "Gizmos\\On_Button.bmp";
constexpr const char* kVoiceButton = "Gizmos\\Green_Button_1.bmp";
constexpr const char* kMinusDown = "Gizmos\\Minus_Down.bmp";
constexpr const char* kPlusDown = "Gizmos\\Plus_Down.bmp";

// Clamp(320, 100, 300) gives 300, and a value equal to a limit is returned unchanged. All three
// arguments must have one type, so mixing int and float does not compile.
template <typename T>
T Clamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

// The ambience choice of the screen (1 gunfire, 0 birds, 2 none) and the
// record's value (1, 0, -1).
int32_t AmbienceOfRecord(int32_t stored) { return stored == 0 || stored == 1 ? stored : 2; }
// Undoes the conversion above for 0 and 1 and turns the screen's 2 into -1. Another stored number,
// say 5, is read as 2 and so comes back as -1.
int32_t AmbienceForRecord(int32_t copy) { return copy == 0 || copy == 1 ? copy : -1; }
// The ambience radio's choices in order: gunfire, birds, none.
int32_t AmbienceChoice(int32_t copy) { return copy == 1 ? 0 : copy == 0 ? 1 : 2; }
// Inverse of the function above: 1 and 0 trade places and 2 stays, so gunfire, 1, is choice 0 and
// returns as 1. Changing the order of the choices means changing both functions.
int32_t AmbienceOfChoice(int32_t choice) { return choice == 0 ? 1 : choice == 1 ? 0 : 2; }

// The choice rectangles and the state are left to the caller, as the radios differ in position and
// number of choices.
QV_UI::Radio* MakeRadio(const char* image) {
    auto* radio = new QV_UI::Radio;
    radio->SetImage(1, image, 0);
    radio->SetImage(3, image, 0);
    radio->SetClickSound(kClick);
    return radio;
}

}  // namespace

OptionsScreen::OptionsScreen() : MenuScreen("OptionsScreen", NoScreenId, false, NotInSession) {}

OptionsScreen& OptionsScreen::Get() {
    static OptionsScreen screen;
    return screen;
}

void OptionsScreen::TakeSettings() {
    // Without a record the screen shows the defaults and writes nothing.
    const QV_AI::AIOptionsC defaults;
    const QV_AI::AIOptionsC& o = TheOptions ? *TheOptions : defaults;
    Settings& s = settings_;
    // The cast drops any fraction, so a stored 150.9 is shown as 150.
    s.drawDistance = static_cast<int32_t>(o.draw_distance);
    // For the switches any nonzero value in the record counts as on.
    s.textureDetail = o.texture_detail != 0;
    s.trees = o.trees != 0;
    s.unitMarkers = o.unit_marks != 0;
    s.casualtyMarkers = o.casualty_decals != 0;
    s.weatherEffects = o.weather_effects != 0;
    s.music = o.music != 0;
    s.vehicleSounds = o.unit_voices != 0;
    s.ambience = AmbienceOfRecord(o.ambience);
    s.germanVoices = o.german_voices != 0;
    s.frenchVoices = o.french_voices != 0;
    // No gadget here changes this setting or the orders menu; they are carried along and written
    // back with the rest.
    s.jumpMap = o.jump_map != 0;
    s.ordersMenu = o.orders_menu != 0;
    s.cameraMinHeight = o.camera_min_height;
    s.cameraMaxHeight = o.camera_max_height;
}

void OptionsScreen::BuildField(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom,
                               int32_t value) {
    QV_UI::GadgetRef gadget(new QV_UI::TextEdit);
    auto& field = static_cast<QV_UI::TextEdit&>(*gadget);
    field.SetFont(DefaultFont20);
    field.SetAlignment(1);
    // Three characters are enough for the largest step, 300.
    field.SetMaxLength(3);
    field.SetTextScale(0.7f);
    field.SetColor(0, 0, 0, 255);
    field.SetAllowedCharacters("0123456789");
    field.SetRectLTRB(left, top, right, bottom);
    field.SetText(QV_Util::String(value), true);
    // Shows the value only: no focus, no typing.
    field.Disable();
    SetGadget(gadget.Get(), index);
}

// Whether the button is enabled is not decided here; ShowStepper settles that at the end of Build,
// when the field and both of its buttons exist.
void OptionsScreen::BuildStepper(int32_t index, const char* image, int32_t left, int32_t top, int32_t right,
                                 int32_t bottom) {
    QV_UI::GadgetRef button(new QV_UI::Button);
    button->SetRectLTRB(left, top, right, bottom);
    button->SetImage(1, image, 0);
    button->SetClickSound(kClick);
    SetGadget(button.Get(), index);
}

// The rectangle is measured from the top right corner, 53 wide and 16 high: top 350 and right 234
// give 181 to 234 across and 350 to 366 down.
void OptionsScreen::BuildSwitch(int32_t index, int32_t top, int32_t right, bool on) {
    QV_UI::GadgetRef gadget(new QV_UI::Switch);
    gadget->SetRectLTRB(right - 53, top, right, top + 16);
    gadget->SetImage(1, kOnButton, 0);
    gadget->SetClickSound(kClick);
    gadget->SetState(on ? 1 : 0);
    SetGadget(gadget.Get(), index);
}

void OptionsScreen::Build() {
    TakeSettings();
    const Settings& s = settings_;

    QV_UI::BitmapRef background(QV_UI::LoadBitmap("Options\\OptionsScreen_QOVA.bmp", 0));
    QV_UI::PlaceBitmap(*background, kScreen);
    SetBitmap(0, background.Get());

    BuildField(DrawDistanceField, 125, 619, 179, 649, s.drawDistance);
    BuildStepper(DrawDistanceDown, kMinusDown, 97, 617, 121, 643);
    BuildStepper(DrawDistanceUp, kPlusDown, 185, 618, 209, 643);

    QV_UI::GadgetRef detail(MakeRadio(kOnButton));
    auto& detailRadio = static_cast<QV_UI::Radio&>(*detail);
    detailRadio.SetChoiceRect(0, 65, 288, 118, 304);
    detailRadio.SetChoiceRect(1, 181, 288, 234, 304);
    // Choice 0, the left one, stands for detail switched on. OnInput reads it back by the same
    // rule, so the two must change together.
    detailRadio.SetState(s.textureDetail ? 0 : 1);
    SetGadget(detail.Get(), TextureDetailRadio);

    BuildSwitch(TreesSwitch, 350, 234, s.trees);
    BuildSwitch(UnitMarkersSwitch, 412, 234, s.unitMarkers);
    BuildSwitch(CasualtyMarkersSwitch, 472, 234, s.casualtyMarkers);
    BuildSwitch(WeatherSwitch, 532, 234, s.weatherEffects);
    BuildSwitch(MusicSwitch, 278, 944, s.music);
    BuildSwitch(VehicleSoundsSwitch, 322, 944, s.vehicleSounds);

    QV_UI::GadgetRef ambience(MakeRadio(kOnButton));
    auto& ambienceRadio = static_cast<QV_UI::Radio&>(*ambience);
    ambienceRadio.SetChoiceRect(0, 892, 401, 945, 417);
    ambienceRadio.SetChoiceRect(1, 892, 447, 945, 463);
    ambienceRadio.SetChoiceRect(2, 891, 493, 944, 509);
    ambienceRadio.SetState(AmbienceChoice(s.ambience));
    SetGadget(ambience.Get(), AmbienceRadio);

    // The two voice radios differ only in id, height on the screen and setting. A true setting
    // selects choice 0, the left one, which OnInput again reads as true.
    const struct {
        int32_t index, top;
        bool own;
    } voices[] = {{GermanVoicesRadio, 577, s.germanVoices}, {FrenchVoicesRadio, 629, s.frenchVoices}};
    for (const auto& v : voices) {
        QV_UI::GadgetRef gadget(MakeRadio(kVoiceButton));
        auto& radio = static_cast<QV_UI::Radio&>(*gadget);
        radio.SetChoiceRect(0, 815, v.top, 853, v.top + 16);
        radio.SetChoiceRect(1, 913, v.top, 951, v.top + 16);
        radio.SetState(v.own ? 0 : 1);
        SetGadget(gadget.Get(), v.index);
    }

    BuildField(CameraMinField, 567, 300, 621, 323, s.cameraMinHeight);
    BuildStepper(CameraMinDown, kMinusDown, 540, 300, 564, 326);
    BuildStepper(CameraMinUp, kPlusDown, 628, 301, 652, 326);
    BuildField(CameraMaxField, 567, 249, 621, 272, s.cameraMaxHeight);
    BuildStepper(CameraMaxDown, kMinusDown, 539, 248, 563, 274);
    BuildStepper(CameraMaxUp, kPlusDown, 627, 249, 651, 274);

    QV_UI::GadgetRef back(new QV_UI::Button);
    back->SetRectLTRB(269, 665, 351, 708);
    back->SetImage(1, "Gizmos\\Back_Arrow.bmp", 0);
    back->SetImage(2, "Gizmos\\Back_Arrow.bmp", 0);
    back->SetOverSound("highbeep.wav");
    back->SetClickSound(kClick);
    SetGadget(back.Get(), BackArrow);

    // These calls look the gadgets up by id, so they come after all fields and buttons are stored.
    // They disable a button whose value already stands at its limit.
    ShowStepper(s.drawDistance, kFarSteps, DrawDistanceField);
    ShowStepper(s.cameraMinHeight, kLowSteps, CameraMinField);
    ShowStepper(s.cameraMaxHeight, kFarSteps, CameraMaxField);
}

// The field's down button follows it, then its up button.
void OptionsScreen::ShowStepper(int32_t value, const int32_t* steps, int32_t field) {
    if (auto* text = static_cast<QV_UI::TextEdit*>(GetGadget(field))) text->SetText(QV_Util::String(value), true);
    // Relies on the ids of a field, its down button and its up button being consecutive. Putting
    // another id between them would enable or disable the wrong gadget.
    QV_UI::Gadget* down = GetGadget(field + 1);
    QV_UI::Gadget* up = GetGadget(field + 2);
    if (down) {
        // At 100 on the far table the down button is disabled; after a step up to 150 it must be
        // enabled again, hence the else branch.
        if (value == steps[0]) down->Disable();
        else down->Enable();
    }
    if (up) {
        if (value == steps[kStepCount - 1]) up->Disable();
        else up->Enable();
    }
}

// Finds the current value in the table and moves one entry. Since value refers to a member of
// settings_, the change lands there directly. From 150 with direction 1, i is 1 and next is 2,
// giving 200. A value that is not in the table is left as it is.
void OptionsScreen::Step(int32_t& value, const int32_t* steps, int32_t field, int32_t direction) {
    for (int32_t i = 0; i < kStepCount; ++i) {
        if (steps[i] != value) continue;
        const int32_t next = i + direction;
        // At either end nothing changes: from 300 upwards next would be 5, past the last index 4.
        if (next < 0 || next >= kStepCount) return;
        value = steps[next];
        ShowStepper(value, steps, field);
        return;
    }
}

bool OptionsScreen::OnInput() {
    Settings& s = settings_;
    auto clicked = [this](int32_t index) {
        const QV_UI::Gadget* gadget = GetGadget(index);
        return gadget && gadget->WasLeftClicked();
    };
    // Uses the gadget without a null test, so call it only after clicked has returned true for the
    // same id, which proves the gadget exists.
    auto choice = [this](int32_t index) { return GetGadget(index)->GetImageIndex(); };

    if (clicked(DrawDistanceDown)) Step(s.drawDistance, kFarSteps, DrawDistanceField, -1);
    if (clicked(DrawDistanceUp)) Step(s.drawDistance, kFarSteps, DrawDistanceField, 1);
    if (clicked(TextureDetailRadio)) s.textureDetail = choice(TextureDetailRadio) == 0;
    // Switch settings are flipped at each click, not read from the gadget. The two agree because
    // BuildSwitch set the gadget's state from the same setting.
    if (clicked(TreesSwitch)) s.trees = !s.trees;
    if (clicked(UnitMarkersSwitch)) s.unitMarkers = !s.unitMarkers;
    if (clicked(CasualtyMarkersSwitch)) s.casualtyMarkers = !s.casualtyMarkers;
    if (clicked(WeatherSwitch)) s.weatherEffects = !s.weatherEffects;
    if (clicked(MusicSwitch)) s.music = !s.music;
    if (clicked(VehicleSoundsSwitch)) s.vehicleSounds = !s.vehicleSounds;
    // The radio gives a position on the screen, which must be converted to the screen's ambience
    // value before it is stored.
    if (clicked(AmbienceRadio)) s.ambience = AmbienceOfChoice(choice(AmbienceRadio));
    if (clicked(GermanVoicesRadio)) s.germanVoices = choice(GermanVoicesRadio) == 0;
    if (clicked(FrenchVoicesRadio)) s.frenchVoices = choice(FrenchVoicesRadio) == 0;
    if (clicked(CameraMinDown)) Step(s.cameraMinHeight, kLowSteps, CameraMinField, -1);
    if (clicked(CameraMinUp)) Step(s.cameraMinHeight, kLowSteps, CameraMinField, 1);
    if (clicked(CameraMaxDown)) Step(s.cameraMaxHeight, kFarSteps, CameraMaxField, -1);
    if (clicked(CameraMaxUp)) Step(s.cameraMaxHeight, kFarSteps, CameraMaxField, 1);
    // The gadget id doubles as the choice number, and NextScreen compares against the same id.
    if (clicked(BackArrow)) MakeChoice(BackArrow, kChoiceCountdown);
    return false;
}

// Acts only where the setting and the actual playback differ, so repeated calls do not restart a
// playing track. If the track has ended while music is on, it is started again.
void OptionsScreen::UpdateScreen() {
    // The music switch acts at once; the record learns it only on leaving.
    if (settings_.music && !is_music_playing()) play_music("music0.wav");
    else if (!settings_.music && is_music_playing()) stop_music();
}

void OptionsScreen::WriteSettings() const {
    if (!TheOptions) return;
    QV_AI::AIOptionsC& o = *TheOptions;
    const Settings& s = settings_;
    // Converted to float first because Clamp needs one type for all its arguments.
    o.draw_distance = Clamp(static_cast<float>(s.drawDistance), 0.0f, 300.0f);
    // Compared as on or off, so a record value of 2 with detail on counts as unchanged and the
    // reload is skipped. On a change the quality is set first, so the tree models load with it in
    // force.
    if (s.textureDetail != (o.texture_detail != 0)) {
        o.texture_detail = s.textureDetail ? 1 : 0;
        TextureManager::SetQuality(o.texture_detail);
        LoadTreeModels();
    }
    o.trees = s.trees;
    o.unit_marks = s.unitMarkers;
    o.casualty_decals = s.casualtyMarkers;
    o.weather_effects = s.weatherEffects;
    o.jump_map = s.jumpMap;
    o.orders_menu = s.ordersMenu;
    o.music = s.music;
    o.unit_voices = s.vehicleSounds;
    // Limits a value that came from the record outside the table: a stored 30 is written back as
    // 25.
    o.camera_min_height = Clamp(s.cameraMinHeight, 2, 25);
    o.camera_max_height = Clamp(s.cameraMaxHeight, 100, 300);
    o.ambience = AmbienceForRecord(s.ambience);
    o.german_voices = s.germanVoices;
    o.french_voices = s.frenchVoices;
    // Comes last so that the saved record holds every field assigned above.
    SaveOptionsOnTheWayOut(o);
}

// Asking for the next screen also writes and saves the settings when the back arrow was chosen.
// With any other choice it returns null and leaves the record untouched.
GameWindowClass* OptionsScreen::NextScreen() {
    if (choice_ != BackArrow) return nullptr;
    WriteSettings();
    return &MainMenuScreen::Get();
}

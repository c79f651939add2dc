#pragma once
// OptionsScreen: the player's display, sound and camera settings of the
// options record. Every opening takes copies of the settings; the gadgets
// change only the copies, except that music starts or stops with its switch
// at once. The back arrow is the only way out: it writes the copies into
// the record (within the record's ranges), switches the texture set and
// reloads the tree models when the detail changed, saves "options.sav" and
// goes to the main menu.
//
// The three steppers move through fixed steps (draw distance and the camera
// maximum 100 to 300 by 50, the camera minimum 2, 8, 14, 20, 25) and are
// disabled at their ends; a value between the steps, which an options file
// may hold, is shown and kept as it is.
#include <cstdint>

#include "screens/menu_screen.h"

class OptionsScreen : public MenuScreen {
public:
    enum Gadgets {
        DrawDistanceField = 0,
        DrawDistanceDown,
        DrawDistanceUp,
        TextureDetailRadio,
        TreesSwitch,
        UnitMarkersSwitch,
        CasualtyMarkersSwitch,
        WeatherSwitch,
        MusicSwitch,
        VehicleSoundsSwitch,
        AmbienceRadio,
        GermanVoicesRadio,
        FrenchVoicesRadio,
        CameraMinField,
        CameraMinDown,
        CameraMinUp,
        CameraMaxField,
        CameraMaxDown,
        CameraMaxUp,
        BackArrow,
        GadgetCount
    };

    // The copies the screen edits.
    struct Settings {
        int32_t drawDistance = 100;
        bool textureDetail = true;
        bool trees = true;
        bool unitMarkers = true;
        bool casualtyMarkers = true;
        bool weatherEffects = true;
        bool music = true;
        bool vehicleSounds = true;
        int32_t ambience = 1;  // 1 gunfire, 0 birds, 2 none
        bool germanVoices = true;
        bool frenchVoices = true;
        // Read and toggled by the in-battle screens; carried through.
        bool jumpMap = true;
        bool ordersMenu = true;
        int32_t cameraMinHeight = 2;
        int32_t cameraMaxHeight = 300;
    };

    static OptionsScreen& Get();

    const Settings& GetSettings() const { return settings_; }

protected:
    void Build() override;
    bool OnInput() override;
    void UpdateScreen() override;
    GameWindowClass* NextScreen() override;

private:
    OptionsScreen();
    void TakeSettings();
    void WriteSettings() const;
    void BuildField(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t value);
    void BuildStepper(int32_t index, const char* image, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void BuildSwitch(int32_t index, int32_t top, int32_t right, bool on);
    // Moves a value one step and shows it; the field's two buttons follow.
    void Step(int32_t& value, const int32_t* steps, int32_t field, int32_t direction);
    void ShowStepper(int32_t value, const int32_t* steps, int32_t field);

    Settings settings_;
};

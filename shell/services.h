#pragma once
// What the shell needs of layers and libraries that live elsewhere (the
// Windows layer, the 3D kit and its drawing, input, the interface toolkit,
// the camera, console and audio), gathered behind one small seam. Each
// function forwards to the real thing where it exists and otherwise does
// the least the start-up, tick and frame need.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx { class Device; }
namespace kit { class Camera; class World; }

namespace shell_services {

// Log and message boxes.
void DebugOutput(std::string_view text);
enum class BoxIcon { Error, Warning };
void MessageBox(std::string_view text, std::string_view title, BoxIcon icon);
std::string LoadString(int id);

// Installation folder ("" when unknown) and the working folder.
std::string InstallPath();
bool SetWorkingFolder(const std::string& folder);
void SetVideoFolder(const char* folder);

// The window and its events, translated to shell messages and posted.
bool CreateMainWindow(const std::string& title, int width, int height);
void ShowMainWindow();
void DestroyMainWindow();
bool HasMainWindow();
void PumpWindowEvents();
void WaitWindowEvent(int timeoutMs);
void WarpCursor(int x, int y);
void ReleaseCursorClip();

// The 3D kit engine and its camera, world and raster character set.
bool KitInitEngine();
bool KitAttachPlugins();
bool KitOpen();
bool KitChooseVideoMode(int* width, int* height, bool* exclusive);
bool KitStart();
bool KitRegisterImageFormats();
void KitSetResourceArena(int bytes);
void KitStopAndClose();
void ForceKitStartFailureForTest(bool fail);

bool CameraCreate(int width, int height);
bool CameraExists();
void CameraSetClipPlanes(float farClip, float nearClip);
void CameraSetViewport(int x, int y, int width, int height, float viewWindow, float aspect);
void CameraSaveEyeAndLookFromOrigin();
void CameraRestoreEye();
void CameraUpdate(float seconds);
void CameraEyePosition(float* x, float* y, float* z);
void CameraDestroy();
kit::Camera* KitCamera();

bool WorldCreate();  // adds the camera, records the world in it
bool WorldExists();
void WorldRemoveCamera();
void WorldDestroy();
kit::World* KitWorld();

bool CharsetCreate();
void CharsetDestroy();

// One frame's drawing.
bool FrameClear(int red, int green, int blue);
bool FrameBeginUpdate();
void FrameSetFog(const uint8_t* table, int red, int green, int blue);
void FrameEnableDepthTest();
void FrameRenderWorld();
void FrameDrawConsole();
void FramePrintTopLine(const std::string& text);
void FrameEndUpdate();
void FramePresent();
bool FrameSavePng(const std::string& file);
// Tests draw frames through their own device, camera and world (kept by
// the test); a null device ends that.
void UseFrameForTest(gfx::Device* device, kit::Camera* camera, kit::World* world);

// Input devices and tables, the window stack and the cursor.
void CreateInputDevices();
void CreateInputTables();
void CreateInterfaceController();
void CreateInputController();
void CreateMouseCursor();
void ShowFirstScreen();
void DeleteMouseCursor();
void ShutdownInterfaceController();
void DeleteInputObjects();
void DeleteInterfaceController();

// Libraries started and stopped by the shell.
void UtilInitialize();
void UtilShutdown();
void NetInit();
void NetShutdown();
void LoadTreeAndGroundData();
bool TreeAlphaSortOn();
void SeedKitRandom(uint32_t seed);
void SeedCrtRandom(uint32_t seed);
void EvictManagedTextures();

// The lock-step net manager's clock and flags.
int MillisecondsPerTurn();
bool NetStalled();
bool NetPaused();
int TakeElapsedTime();
void NetUpdate();

// Console, audio and sound facade.
bool ConsoleCreate();
void ConsoleDestroy();
void OpenAudio();
void CloseAudio();
void SoundFacadeAppActive(bool active);
bool WorldLoaded();

}  // namespace shell_services

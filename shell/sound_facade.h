#pragma once
// The sound facade: the game's voices and effects placed by the camera on
// the audio layer's positional slots, and the music or ambience that stops
// and restarts with the application's activation. The operations need no
// state of the object, so they are static: the window procedure calls the
// activation ones with no world loaded.
#include <string>

#include "environment/geometry.h"
#include "simulation/voice_cues.h"

class SoundFacade {
public:
    // The file of a sound id relative to the effects folder ("Snd005.wav",
    // "\\Voice\\Brit\\1000.wav"); empty when the id or nation has none.
    static std::string FileNameFor(int id, int nation);
    // Planar distance from the camera and stereo pan of a world point.
    static int DistanceFor(const Vec3& p);
    static int PanFor(const Vec3& p);

    // Slot 1 to 23, 30 when nothing played, -1 for an id outside 1 to 12205
    // or a nation other than 0 to 4, 0 when the battle is not running.
    static int PlayVoice(int id, const Vec3& p, bool looped, bool takeOldest, int nation);
    // One of the cue kind's three variants, by one counted kit draw.
    static int PlayRandomVoice(int kind, int nation, const Vec3& p, bool looped);
    static void UpdateSound(int slot, const Vec3& p, bool keepPlaying);
    static void StopSound(int slot);
    static bool IsSoundPlaying(int slot);

    static void OnDeactivate();
    static void OnActivate();
};

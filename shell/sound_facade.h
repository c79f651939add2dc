#pragma once
// The sound facade: the game's voices, ambience and music on the audio layer.

class SoundFacade {
public:
    // The application went to the background (false) or came back (true):
    // ambience or menu music pause and restart.
    static void OnActivate(bool active);
    // Stops whatever plays on a positional sound slot (1-23).
    static void StopSound(int slot);
};

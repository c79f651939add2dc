#pragma once
// Sounds made from text recipes: oscillators, noise, envelopes and simple
// filters mixed into 16-bit mono PCM waves.
//
//   # comment
//   sound NAME SECONDS [loop] [peak=0.8]
//     tone WAVE FREQ[:FREQ_END] GAIN START LENGTH ATTACK DECAY [lp=HZ] [hp=HZ] [vib=HZ:DEPTH]
//     noise GAIN START LENGTH ATTACK DECAY [lp=HZ] [hp=HZ]
//     notes WAVE GAIN START STEP DECAY NOTE... [lp=HZ]   (C4, F#3, Bb2, "-" a rest, "E4*2" two steps)
//     chirps FREQ_LO FREQ_HI GAIN COUNT SEED              (bird calls spread over the sound)
//     thuds GAIN COUNT SEED                               (distant low blasts spread over the sound)
//   end
//
// WAVE is sine, square, saw or triangle. Times are seconds; DECAY is the
// time constant of the fall after the attack (0: none). A looped sound's
// tail is folded onto its head, so its end joins its start without a click.
// Each sound is scaled so its loudest sample is `peak` of full scale.
#include <string>
#include <vector>

#include "audio/wave.h"

namespace qova_sound {

constexpr int SampleRate = 22050;

struct Sound {
    std::string name;
    audio::Wave wave;
};

// False with "line N: why" in *error for a recipe it cannot read.
bool MakeSounds(const std::string& recipe, std::vector<Sound>* sounds, std::string* error);

// A silent wave of the given length.
audio::Wave Silence(double seconds);

}  // namespace qova_sound

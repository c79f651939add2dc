// Mixing sounds from recipes.
#include "tools/lib/sound_recipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

#include "core/angles.h"

namespace qova_sound {
namespace {

// Every layer ends with this fade, so none stops with a click.
constexpr double EndFade = 0.005;

// A small deterministic generator: the same recipe gives the same bytes.
struct Random {
    uint32_t state;
    // The odd multiplier maps each seed to a different state, and the added 1 keeps seed 0 from
    // starting at state 0.
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1) {}
    double Next() {  // 0..1
        state = state * 1664525u + 1013904223u;
        // Only the upper 24 bits are used, because the low bits of such a generator repeat after
        // short runs. Dividing by 2^24 keeps the result below 1, so int(Next() * 3) can give 0, 1
        // or 2 but not 3.
        return (state >> 8) / 16777216.0;
    }
};

// A lowpass, highpass or vibRate of 0 means that stage is off. vibDepth is a fraction of the
// frequency: 0.02 swings a 500 Hz tone by 10 Hz each way. The order of the fields matters, since
// the thuds layer fills lowpass and highpass by position.
struct Filters {
    double lowpass = 0, highpass = 0;
    double vibRate = 0, vibDepth = 0;
};

// The phase counts whole cycles, not radians, and only its fraction matters, so a caller may let
// it grow. A name that matches none of the three tests plays as a sine.
double Oscillator(const std::string& wave, double phase) {
    double f = phase - std::floor(phase);
    if (wave == "square") return f < 0.5 ? 1.0 : -1.0;
    if (wave == "saw") return 2.0 * f - 1.0;
    // Starts at -1, reaches 1 at half a cycle and falls back: f = 0.25 and f = 0.75 both give 0.
    if (wave == "triangle") return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
    return std::sin(2 * PiExact * f);
}

// Must list the same names as Oscillator, which would otherwise turn a misspelt wave into a sine
// without an error.
bool KnownWave(const std::string& w) { return w == "sine" || w == "square" || w == "saw" || w == "triangle"; }

// A linear rise over the attack, then an exponential fall. With attack 0.01 and decay 0.1, the
// level 0.11 s in is exp(-1), about 0.37. An attack or decay of 0 leaves that part out.
double Envelope(double t, double length, double attack, double decay) {
    if (t < 0 || t >= length) return 0;
    double e = attack > 0 && t < attack ? t / attack : 1.0;
    if (decay > 0 && t >= attack) e *= std::exp(-(t - attack) / decay);
    double left = length - t;
    // The fade multiplies whatever level is left. A layer shorter than EndFade lies wholly inside
    // it: one of 0.002 s starts at 0.4 of its level.
    if (left < EndFade) e *= left / EndFade;
    return e;
}

// One-pole filters over a layer before it is mixed.
void Filter(std::vector<double>& x, const Filters& f) {
    if (f.lowpass > 0) {
        // The share of each new sample that gets through: 180 Hz at 22050 samples a second gives
        // about 0.05, so fast changes are mostly smoothed away.
        double a = 1 - std::exp(-2 * PiExact * f.lowpass / SampleRate), y = 0;
        for (double& v : x) v = y += a * (v - y);
    }
    if (f.highpass > 0) {
        double a = std::exp(-2 * PiExact * f.highpass / SampleRate), prevIn = 0, y = 0;
        for (double& v : x) {
            y = a * (y + v - prevIn);
            // Keeps the input sample before the next line overwrites it with the output; the
            // following step needs the input.
            prevIn = v;
            v = y;
        }
    }
}

// Whatever would land past the end of the mix is dropped, so a layer may start or run beyond the
// sound without growing it.
void MixInto(std::vector<double>& out, const std::vector<double>& layer, size_t at) {
    for (size_t i = 0; i < layer.size() && at + i < out.size(); ++i) out[at + i] += layer[i];
}

// Rounds to the nearest sample. Negative times count as 0, so a layer with a negative start is
// played whole from the beginning.
size_t Samples(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * SampleRate + 0.5); }

void Tone(std::vector<double>& out, const std::string& wave, double f0, double f1, double gain, double start,
          double length, double attack, double decay, const Filters& filters) {
    std::vector<double> layer(Samples(length));
    double phase = 0;
    for (size_t i = 0; i < layer.size(); ++i) {
        double t = static_cast<double>(i) / SampleRate;
        double f = f0 + (f1 - f0) * (t / length);
        if (filters.vibRate > 0) f *= 1 + filters.vibDepth * std::sin(2 * PiExact * filters.vibRate * t);
        // The phase is summed from step to step instead of computed as f * t, so a glide or
        // vibrato changes the pitch without making the wave jump.
        phase += f / SampleRate;
        layer[i] = gain * Envelope(t, length, attack, decay) * Oscillator(wave, phase);
    }
    Filter(layer, filters);
    MixInto(out, layer, Samples(start));
}

void Noise(std::vector<double>& out, Random& random, double gain, double start, double length, double attack,
           double decay, const Filters& filters) {
    std::vector<double> layer(Samples(length));
    // The generator is shared by the noise of the whole sound, so adding, removing or reordering a
    // noise layer changes the samples of those after it.
    for (double& v : layer) v = random.Next() * 2 - 1;
    // Filtering comes before the envelope here, so the attack and the end fade shape the filtered
    // noise and the last samples still fall to nothing.
    Filter(layer, filters);
    for (size_t i = 0; i < layer.size(); ++i)
        layer[i] *= gain * Envelope(static_cast<double>(i) / SampleRate, length, attack, decay);
    MixInto(out, layer, Samples(start));
}

// "C4" -> 261.63 Hz; 0 for a rest or a name it does not know.
double NoteFrequency(const std::string& note) {
    // Semitones from the A of the same octave; octaves therefore run from C up to B.
    static const std::map<char, int> steps = {{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                              {'G', -2}, {'A', 0},  {'B', 2}};
    if (note.size() < 2 || !steps.count(note[0])) return 0;
    int semis = steps.at(note[0]);
    size_t i = 1;
    // The lower-case b is a flat and only counts after the letter, so "Bb2" is the note B lowered
    // by one.
    if (note[i] == '#') ++semis, ++i;
    else if (note[i] == 'b') --semis, ++i;
    if (i >= note.size() || note[i] < '0' || note[i] > '8') return 0;
    int octave = note[i] - '0';
    // "F#3" gives -4 + 1 - 12 = -15 semitones from A4, which is 440 * 2^(-15/12), about 185 Hz.
    return 440.0 * std::pow(2.0, (semis + 12 * (octave - 4)) / 12.0);
}

struct Parsed {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
};

Parsed Split(const std::string& line) {
    Parsed p;
    // "#" starts a comment at the start of a word; in "C#4" it is a sharp.
    size_t end = 0;
    while (end < line.size() && !(line[end] == '#' && (end == 0 || std::isspace(static_cast<unsigned char>(line[end - 1])))))
        ++end;
    std::istringstream in(line.substr(0, end));
    for (std::string w; in >> w;) {
        // A word with "=" anywhere in it becomes an option and leaves the word list, so options
        // may stand anywhere on a line without shifting the positions the layers count on. A
        // repeated option keeps its last value.
        size_t eq = w.find('=');
        if (eq != std::string::npos) p.options[w.substr(0, eq)] = w.substr(eq + 1);
        else p.words.push_back(w);
    }
    return p;
}

// The whole text must be a finite number: "1.5x", "", "inf" and "nan" are refused. MakeSounds
// depends on this when it uses NAN to mark words that are not numbers.
bool Number(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(*value);
}

// Zero and negative cutoffs are refused, since Filter would take them as switched off.
bool ReadFilters(const Parsed& p, Filters* f) {
    for (const auto& [key, value] : p.options) {
        if (key == "lp") {
            if (!Number(value, &f->lowpass) || f->lowpass <= 0) return false;
        } else if (key == "hp") {
            if (!Number(value, &f->highpass) || f->highpass <= 0) return false;
        } else if (key == "vib") {
            // "5:0.02" is a rate of 5 Hz and a depth of 0.02; both halves are required.
            size_t colon = value.find(':');
            if (colon == std::string::npos || !Number(value.substr(0, colon), &f->vibRate) ||
                !Number(value.substr(colon + 1), &f->vibDepth))
                return false;
        } else if (key != "peak") {
            return false;
        }
    }
    return true;
}

struct Building {
    Sound sound;
    double seconds = 0, peak = 0.8;
    bool loop = false;
    std::vector<double> mix;
    Random random{1};
};

// Folds the tail past the loop's end onto its head and scales to the peak.
void Finish(Building& b) {
    size_t length = Samples(b.seconds);
    std::vector<double>& m = b.mix;
    if (b.loop) {
        // The mix of a loop is twice its length, so the fold spans the whole loop: a crossfade
        // from the tail to the head.
        size_t fold = std::min(m.size() - length, length);
        for (size_t i = 0; i < fold; ++i) {
            // At i = 0 the head is wholly replaced by m[length], the sample that follows the
            // loop's last one, which is what makes the wrap continuous.
            double w = static_cast<double>(i) / fold;
            m[i] = m[i] * w + m[length + i] * (1 - w);
        }
    }
    m.resize(length);
    double top = 0;
    for (double v : m) top = std::max(top, std::fabs(v));
    // Quiet mixes are raised as well as loud ones lowered, so the gains in a recipe only count
    // relative to each other. A silent mix gets 0 rather than a division by zero.
    double scale = top > 0 ? b.peak / top : 0;
    b.sound.wave = audio::Wave{};
    b.sound.wave.sampleRate = SampleRate;
    b.sound.wave.samples.resize(length * 2);
    for (size_t i = 0; i < length; ++i) {
        int s = static_cast<int>(std::lround(std::clamp(m[i] * scale, -1.0, 1.0) * 32767));
        // Two bytes a sample, low byte first: -2 is stored as FE FF.
        b.sound.wave.samples[2 * i] = static_cast<uint8_t>(s & 0xFF);
        b.sound.wave.samples[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
}

}  // namespace

audio::Wave Silence(double seconds) {
    audio::Wave w;
    w.sampleRate = SampleRate;
    w.samples.assign(Samples(seconds) * 2, 0);
    return w;
}

// Each sound is added to the list at its "end", so after a failure the sounds finished before the
// bad line are still there. The list is not cleared first.
bool MakeSounds(const std::string& recipe, std::vector<Sound>* sounds, std::string* error) {
    std::istringstream in(recipe);
    std::string line;
    int lineNo = 0;
    bool open = false;
    Building b;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        Parsed p = Split(line);
        if (p.words.empty()) continue;
        const std::string& kind = p.words[0];
        std::vector<double> n;
        for (size_t i = 1; i < p.words.size(); ++i) {
            double v;
            // n[i] belongs to word i + 1. Words that are no numbers hold their place as NAN, and
            // each layer checks only the ones it needs.
            n.push_back(Number(p.words[i], &v) ? v : NAN);
        }
        auto numbers = [&](size_t from, size_t count) {
            if (n.size() < from + count) return false;
            for (size_t i = from; i < from + count; ++i)
                if (std::isnan(n[i])) return false;
            return true;
        };
        if (kind == "sound") {
            if (open) return fail("sound inside a sound");
            // n[0] is the name's place, so the seconds are n[1]. The 600 s limit bounds the mix at
            // 13,230,000 samples, or twice that for a loop.
            if (p.words.size() < 3 || !numbers(1, 1) || n[1] <= 0 || n[1] > 600) return fail("sound NAME SECONDS");
            b = Building{};
            b.sound.name = p.words[1];
            b.seconds = n[1];
            b.loop = p.words.size() > 3 && p.words[3] == "loop";
            if (p.options.count("peak") && (!Number(p.options["peak"], &b.peak) || b.peak <= 0 || b.peak > 1))
                return fail("peak must lie in (0, 1]");
            // Room for the tail a loop folds back.
            b.mix.assign(Samples(b.seconds) * (b.loop ? 2 : 1), 0.0);
            // The seed is the sound's place in the list, so moving a sound within a recipe changes
            // its noise.
            b.random = Random(static_cast<uint32_t>(sounds->size() + 1));
            open = true;
            continue;
        }
        if (!open) return fail("'" + kind + "' outside a sound");
        if (kind == "end") {
            Finish(b);
            sounds->push_back(std::move(b.sound));
            open = false;
            continue;
        }
        Filters filters;
        if (!ReadFilters(p, &filters)) return fail("unknown or bad option");
        if (kind == "tone") {
            if (p.words.size() < 2 || !KnownWave(p.words[1])) return fail("tone needs a wave");
            std::string freq = p.words.size() > 2 ? p.words[2] : "";
            size_t colon = freq.find(':');
            double f0, f1;
            if (!Number(freq.substr(0, colon), &f0)) return fail("bad frequency");
            f1 = f0;
            if (colon != std::string::npos && !Number(freq.substr(colon + 1), &f1)) return fail("bad frequency");
            // n[1] is not checked because a glide such as "440:220" is no plain number; f0 and f1
            // were read from it above.
            if (!numbers(2, 5) || f0 <= 0 || f1 <= 0 || n[4] <= 0) return fail("tone WAVE FREQ GAIN START LENGTH ATTACK DECAY");
            Tone(b.mix, p.words[1], f0, f1, n[2], n[3], n[4], n[5], n[6], filters);
        } else if (kind == "noise") {
            if (!numbers(0, 5) || n[2] <= 0) return fail("noise GAIN START LENGTH ATTACK DECAY");
            Noise(b.mix, b.random, n[0], n[1], n[2], n[3], n[4], filters);
        } else if (kind == "notes") {
            if (p.words.size() < 7 || !KnownWave(p.words[1]) || !numbers(1, 4) || n[3] <= 0)
                return fail("notes WAVE GAIN START STEP DECAY NOTE...");
            double t = n[2];
            for (size_t i = 6; i < p.words.size(); ++i) {
                std::string note = p.words[i];
                int steps = 1;
                size_t star = note.find('*');
                if (star != std::string::npos) {
                    // Text that is no number reads as 0 and is refused by the range check below.
                    steps = std::atoi(note.c_str() + star + 1);
                    note.resize(star);
                    if (steps < 1 || steps > 64) return fail("bad note length");
                }
                double length = n[3] * steps;
                if (note != "-") {
                    double f = NoteFrequency(note);
                    if (f <= 0) return fail("unknown note " + note);
                    Tone(b.mix, p.words[1], f, f, n[1], t, length, 0.01, n[4], filters);
                }
                // Rests move the time on too. With a step of 0.25, "E4*2" lasts 0.5 s and the next
                // note starts right after it.
                t += length;
            }
        } else if (kind == "chirps") {
            if (!numbers(0, 5) || n[0] <= 0 || n[1] < n[0] || n[3] < 0 || n[3] > 1000) return fail("chirps LO HI GAIN COUNT SEED");
            // Chirps draw from a generator of their own, so adding them leaves the sound's noise
            // layers unchanged.
            Random r(static_cast<uint32_t>(n[4]));
            for (int i = 0; i < static_cast<int>(n[3]); ++i) {
                double start = r.Next() * b.seconds, len = 0.05 + r.Next() * 0.12;
                double f0 = n[0] + r.Next() * (n[1] - n[0]), f1 = f0 * (0.8 + r.Next() * 0.5);
                // One to three repeats, spaced 1.3 lengths apart, which leaves a gap of 0.3 of a
                // length between them.
                for (int k = 0, trill = 1 + static_cast<int>(r.Next() * 3); k < trill; ++k)
                    Tone(b.mix, "sine", f0, f1, n[2], start + k * len * 1.3, len, 0.01, len / 3, filters);
            }
        } else if (kind == "thuds") {
            if (!numbers(0, 3) || n[1] < 0 || n[1] > 1000) return fail("thuds GAIN COUNT SEED");
            // This seed decides only times, gains and rattles; the noise itself comes from the
            // sound's shared generator.
            Random r(static_cast<uint32_t>(n[2]));
            Filters low;
            low.lowpass = 180;
            for (int i = 0; i < static_cast<int>(n[1]); ++i) {
                double start = r.Next() * b.seconds, gain = n[0] * (0.3 + r.Next() * 0.7);
                Noise(b.mix, b.random, gain, start, 1.2, 0.01, 0.25, low);
                // Small-arms rattle: a few short cracks after some blasts.
                if (r.Next() < 0.5)
                    for (int k = 0; k < 3 + static_cast<int>(r.Next() * 6); ++k)
                        Noise(b.mix, b.random, gain * 0.3, start + 0.4 + k * 0.11, 0.06, 0.002, 0.02, Filters{1200, 300});
            }
        } else {
            return fail("unknown layer '" + kind + "'");
        }
    }
    if (open) return fail("sound without end");
    return true;
}

}  // namespace qova_sound

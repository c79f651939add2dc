#pragma once
// The files a battle reads that change what it plays, beyond the 13 data
// bases of the data-file checksums: the rest of the data-base folder (the
// soldier names of every army, every animation table), the map sizes, the
// custom set-up, the worlds and their buildings, the unit and vehicle models
// and their animations, the worlds' cover caches and their seals, and how
// many face textures there are. Two machines
// whose files differ here play two battles from the same orders, so the
// joining client sends their checksum beside its data-base checksums and
// the host ends the session when it differs.
//
// Left out, as they change how a battle looks and not what it plays: the
// textures (the faces count only by number), the coarser levels of detail,
// scenery, flags, debris, sounds. The battle, operation and campaign files
// have a check of their own when the host names them.
#include <cstdint>
#include <string>
#include <vector>

namespace QV_Net {

// The files in checksum order: per pattern, its files sorted without regard
// to case.
std::vector<std::string> BattleFileNames();
// Reads every file and stores the checksum for the join: XXH3 (64 bits)
// over each file's path in lower case, its bytes and its length, then the
// face count.
uint64_t ComputeBattleFileChecksum();
// The stored checksum, computed on its first use in the run.
uint64_t BattleFileChecksum();

// One file of that checksum with a hash of its own (its path, bytes and
// length, as above), so that a failed check can name the file that
// differs; the face count is the last entry, "face textures", its hash
// the count.
struct BattleFileEntry {
    std::string path;
    uint64_t hash = 0;
};
// The entries of the stored checksum, in its order.
const std::vector<BattleFileEntry>& BattleFileEntries();
// As the joining client sends them: per entry a byte of the path's length
// (paths cut at 255), the path, the hash in 8 bytes little-endian.
std::vector<uint8_t> EncodeBattleFiles(const std::vector<BattleFileEntry>& entries);
// Read back; false for bytes that are not such a list (nothing stored).
bool DecodeBattleFiles(const std::vector<uint8_t>& bytes, std::vector<BattleFileEntry>& entries);
// The first entry of ours whose hash differs from theirs or which they
// lack, else the first of theirs we lack (paths compared without regard to
// case): "<path>", "<path> (only on the <ours>)" or "<path> (only on the
// <theirs>)"; "" when the lists agree.
std::string FirstDifferingFile(const std::vector<BattleFileEntry>& ours, const std::vector<BattleFileEntry>& theirs,
                               const char* oursName, const char* theirsName);

// The hash of a scenario both machines name before they join (the windowless
// pairs, whose battle is on both command lines: Campaign::GetFileHash of
// it); 0 for none, as in the game, whose host names the scenario after the
// join with its hash (ScenarioData). The join compares it with the rest.
void SetJoinScenarioHash(uint64_t hash);
uint64_t JoinScenarioHash();

// "" for an installation where every folder and file the battle reads has
// one spelling; else the error that names two spellings of one. The
// resolver takes the spelling it is asked for where there are several, so
// the checksum and the battle could read two files under one name: such an
// installation is refused at start.
std::string BattleFileSpellingError();

}  // namespace QV_Net

// Fuzz target: one input is read as a battle file with a small group-type
// table; it is refused or read, and what is read must store and read back,
// and store again as the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/battle_file.h"
#include "battlefield/data_base.h"
#include "core/archive.h"
#include "core/counted_ref.h"
#include "win/file_writer.h"

namespace {

struct Scratch {
    std::string file;
    Scratch() {
        create_data_base_tables();
        Group_data_base->count = 3;
        const int ids[3] = {1001, 1002, 13001};
        for (int t = 0; t < 3; ++t) Group_data_base->rows[t][14] = ids[t];
        file = (std::filesystem::temp_directory_path() / ("qova_battle_fuzz_" + std::to_string(::getpid()) + ".btl"))
                   .string();
    }
    ~Scratch() { std::filesystem::remove(file); }
};

std::vector<uint8_t> Stored(QV_Util::Object* object) {
    QV_Util::Archive archive;
    archive.Add(object);
    std::vector<uint8_t> bytes;
    if (!archive.ToBytes(bytes)) std::abort();
    return bytes;
}

// The stored bytes of the battle the bytes hold; what is stored must read.
std::vector<uint8_t> Restored(const std::vector<uint8_t>& bytes) {
    QV_Util::Archive archive;
    const QV_Util::ClassKinds battles{&QV_GameSystem::Battle::StaticClassInfo()};
    if (!archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0, battles) || archive.GetCount() != 1)
        std::abort();
    return Stored(archive.GetObject(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (size > (1u << 20)) return 0;
    if (!win::WriteFileSafely(scratch.file, data, size)) std::abort();
    QV_Util::Ref<QV_GameSystem::Battle> battle(QV_GameSystem::Battle::ReadFile(QV_Util::String(scratch.file.c_str()), 0));
    if (!battle) return 0;
    // A text holding a zero byte is cut there by the archive, so the first
    // trip may shorten it; from then on the bytes stay the same.
    const std::vector<uint8_t> once = Restored(Stored(battle.Get()));
    if (Restored(once) != once) std::abort();
    return 0;
}

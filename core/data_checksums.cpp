// Data-file checksums and the version text.
#include "core/data_checksums.h"

#include <cstdio>
#include <string>

#include "win/paths.h"

// Reduces the data-base files to one XOR byte apiece in a global table and compares that table
// with another machine's. ComputeDataFileChecksums has to run first: until then the table holds
// zeros, and after a failed run only the entries before the file that failed are new.
uint8_t DataFileChecksums[QV_Util::kDataFileCount] = {};
QV_Util::String DataFileChecksumError("No Error");
bool DataFileChecksumsComputed = false;

namespace QV_Util {
namespace {

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 0;
constexpr int kProductNameTextId = 1;

// XOR of every byte; false when the file cannot be opened.
bool XorFile(const std::string& windowsPath, uint8_t& checksum) {
    FILE* file = win::FOpen(windowsPath, "rb");
    if (!file)
        return false;
    // XOR does not depend on the order of the bytes: 0x12 and 0x34 give 0x26 either way, and an
    // empty file gives 0.
    uint8_t sum = 0;
    unsigned char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        for (size_t i = 0; i < got; ++i)
            sum ^= block[i];
    }
    std::fclose(file);
    // Written only once the file has been opened, so a failure leaves the caller's byte as it was.
    checksum = sum;
    return true;
}

}  // namespace

const char* const DataFileNames[kDataFileCount] = {
    "3D_Elements.txt", "animdatabase.azz", "GE_Groups.txt", "GE_Units.txt", "GE_Vehicle.txt",
    "GE_Weapons.txt",  "Mini_data.txt",    "US_Groups.txt", "US_Units.txt", "US_Vehicle.txt",
    "US_Weapons.txt",  "GENames.txt",      "USNames.txt",
};

bool ComputeDataFileChecksums() {
    bool result = true;
    for (int i = 0; i < kDataFileCount; ++i) {
        if (!XorFile(std::string("Data\\Base\\") + DataFileNames[i], DataFileChecksums[i])) {
            DataFileChecksumError = String(DataFileNames[i]);
            result = false;
            break;
        }
    }
    DataFileChecksumsComputed = true;
    return result;
}

bool CompareDataFileChecksums(const uint8_t checksums[kDataFileCount]) {
    for (int i = 0; i < kDataFileCount; ++i) {
        if (checksums[i] != DataFileChecksums[i])
            return false;
    }
    return true;
}

uint8_t GetFileChecksum(const String& path) {
    uint8_t checksum = 0;
    return XorFile(path.GetNarrow(), checksum) ? checksum : 0;
}

const String& VersionText() {
    // Splitting the minor version keeps it at two digits: 0 gives "00" and 7 would give "07".
    static const String text = String::LoadResource(kProductNameTextId) + String(" ") +
                               String(kMajorVersion) + String(".") + String(kMinorVersion / 10) +
                               String(kMinorVersion % 10);
    return text;
}

}  // namespace QV_Util

#pragma once
// Data-file checksums and the version text. Two machines may only play
// together when their data bases are the same: each of the 13 data-base
// files reduces to one byte, the XOR of all its bytes, and the joining
// machine sends its 13 bytes to the host for comparison.
#include <cstdint>

#include "core/string.h"

namespace QV_Util {

constexpr int kDataFileCount = 13;

// The data-base files in checksum order, all in "Data\\Base\\".
extern const char* const DataFileNames[kDataFileCount];

// Fills DataFileChecksums in order; true when all 13 files were read. The
// first file that cannot be opened ends it: DataFileChecksumError names it,
// later entries keep their values, and the result is false. Either way the
// computation counts as done.
bool ComputeDataFileChecksums();
// True when every byte equals the local table.
bool CompareDataFileChecksums(const uint8_t checksums[kDataFileCount]);
// XOR of every byte of the file; 0 when it cannot be opened.
uint8_t GetFileChecksum(const String& path);

// "QOVA 1.00": the product name (string-table text 1), a space, the major
// version and the two-digit minor version. Built on first use.
const String& VersionText();

}  // namespace QV_Util

extern uint8_t DataFileChecksums[QV_Util::kDataFileCount];
// "No Error", or the name of the file that could not be opened.
extern QV_Util::String DataFileChecksumError;
extern bool DataFileChecksumsComputed;

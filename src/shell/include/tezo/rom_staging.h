// Putting the user's ROM image in place as the stored copy the runtime reads.
//
// The source is copied to a sibling temporary file, the copy's XXH3-64 is checked against the
// expected hash (a byte-swapped or little-endian dump is first brought to big-endian order),
// and only a matching copy is renamed over the stored one: a wrong, short or unreadable file
// never replaces a good stored copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tezo {

enum class RomStageResult {
    Stored,          // the source is now the stored copy
    KeptExisting,    // a good stored copy exists and no explicit source was given
    SourceMissing,   // nothing at the source path
    SourceUnusable,  // the source could not be read or the copy could not be written
    WrongRom,        // the source is not the expected image
};

struct RomStaging {
    RomStageResult result;
    std::string message;  // the line for stderr
};

// `explicit_source`: the user named the file (TEZO_ROM), so it replaces an existing stored copy.
// Without it the default source only fills a missing stored copy or replaces one that is not
// the expected image.
RomStaging stage_rom(const std::filesystem::path& source, const std::filesystem::path& stored, uint64_t expected_hash,
                     bool explicit_source);

// XXH3-64 of a file's contents; false when it cannot be read.
bool hash_file(const std::filesystem::path& file, uint64_t& hash);

}  // namespace tezo

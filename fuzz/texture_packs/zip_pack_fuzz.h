// Shared by the zip pack targets: the input as a pack file, and loads bounded for the fuzzer.
#pragma once

#include "fuzz_support.h"
#include "prism/texture_cache/file_system_zip.h"

#include <fstream>

namespace tezo::fuzz {

// Members above this are only sized: the reader would zero-fill a buffer of their claimed size.
constexpr uint64_t FuzzMemberLimit = 64ull << 20;

inline std::unique_ptr<Prism::FileSystem> open_zip_pack(const uint8_t *data, size_t size, const std::string &base) {
    const std::filesystem::path file = scratch_dir() / "pack.rtz";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    return Prism::FileSystemZip::create(file, base);
}

inline void load_member(const Prism::FileSystem &pack, const std::string &name) {
    const uint64_t size = pack.getSize(name);
    if (size > FuzzMemberLimit) return;
    std::vector<uint8_t> bytes;
    if (pack.load(name, bytes) && bytes.size() != size) std::abort();
}

} // namespace tezo::fuzz

// IPS patches: every record the reader reports must lie inside the output size it reports, and a
// patch that reaches the English size is applied to the synthetic Japanese ROM through the files.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "english_rom.h"
#include "fuzz_support.h"
#include "rom_verify.h"
#include "synthetic_roms.h"

using namespace tezo_launcher;

namespace {

struct Walk {
    std::span<const uint8_t> patch;
    uint64_t largest_end = 0;
};

void check_record(const IpsRecord& r, void* context) {
    auto& walk = *static_cast<Walk*>(context);
    if (r.length == 0) std::abort();
    if (r.data != nullptr) {
        // Literal bytes point into the patch itself.
        const uint8_t* begin = walk.patch.data();
        if (r.data < begin || r.data + r.length > begin + walk.patch.size()) std::abort();
    }
    walk.largest_end = std::max<uint64_t>(walk.largest_end, uint64_t(r.offset) + r.length);
}

const std::filesystem::path& japanese_rom() {
    static const std::filesystem::path file = [] {
        const auto path = tezo::fuzz::scratch_dir() / "jp.z64";
        launcher_test::write_bytes(path, launcher_test::japanese_image());
        return path;
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> patch(data, size);
    Walk walk{patch};
    uint64_t output_size = 0;
    std::string error;
    const bool ok = scan_ips_records(patch, check_record, &walk, output_size, &error);
    if (ok && output_size != walk.largest_end) std::abort();

    // Skip the header check so the walk sees arbitrary bytes; apply only what could make the ROM.
    if (size >= 8 && std::memcmp(data, "PATCH", 5) == 0 && ok && output_size == kEnglishRomSize) {
        const auto patch_file = tezo::fuzz::scratch_dir() / "patch.ips";
        launcher_test::write_bytes(patch_file, patch);
        const auto output = tezo::fuzz::scratch_dir() / "en.z64";
        std::filesystem::remove(output);
        const bool made = apply_ips(japanese_rom(), patch_file, output, &error);
        if (made && !verify_en_rom(output, &error)) std::abort();
    }
    return 0;
}

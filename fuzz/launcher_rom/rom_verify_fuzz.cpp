// Boot checksum and ROM verification on images made from the synthetic releases by the input:
// a base image, a length, then edits (offset, bytes). Reads go through the launcher's own files.
#include <fstream>

#include "boot_checksum.h"
#include "fuzz_support.h"
#include "rom_verify.h"
#include "synthetic_roms.h"

using namespace tezo_launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int base = in.ConsumeIntegralInRange<int>(0, 2);
    const size_t full = base == 0 ? kJapaneseRomSize : kEnglishRomSize;
    // Mostly the release size; otherwise anything up to a little past it.
    const size_t length = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, full + 0x1000) : full;
    // Only the checksummed prefix is ever read: that much is written, the rest of the file is a hole.
    tezo::fuzz::Bytes image(std::min(length, kBootChecksumMinSize), 0);
    if (base < 2) {
        const auto& source = base == 0 ? launcher_test::japanese_image() : launcher_test::english_image();
        std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(image.size()), image.begin());
    }
    while (in.remaining_bytes() > 4 && !image.empty()) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, image.size() - 1);
        const auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 64));
        for (size_t i = 0; i < bytes.size() && at + i < image.size(); ++i) image[at + i] = bytes[i];
    }

    const auto file = tezo::fuzz::scratch_dir() / "rom.z64";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    std::filesystem::resize_file(file, length);
    std::string error;
    // Each checksum costs a pass over 1 MiB: the direct one only for files neither check reads.
    if (length != kJapaneseRomSize && length != kEnglishRomSize) {
        const BootChecksum sum = cic_hash(file, &error);
        if (length >= kBootChecksumMinSize && !(sum == boot_checksum(image))) std::abort();
    }
    const bool jp = verify_jp_rom(file, &error);
    const bool en = verify_en_rom(file, &error);
    if (jp && length != kJapaneseRomSize) std::abort();
    if (en && length != kEnglishRomSize) std::abort();
    return 0;
}

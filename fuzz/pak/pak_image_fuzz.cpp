// Controller Pak image files as the pak loads them (file, then backup), then the note operations
// on whatever it accepted: every transfer stays inside the image, and a sound image stays sound.
//   input: flags (bit 0 file present, bit 1 backup present, bit 2 backup is the same bytes),
//          file length (u16 little-endian), the file's bytes, then operations.
#include <cstdio>
#include <fstream>

#include "fuzz_support.h"
#include "tezo/pak/pak_file.h"
#include "tezo/pak/pak_image.h"

namespace fs = std::filesystem;
using namespace tezo::pak;

namespace {

void write_all(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void check_sound(const PakImage& image) {
    if (auto why = image.check_layout()) {
        std::fprintf(stderr, "an operation broke a sound image: %s\n", why->c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const size_t file_length = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    const std::vector<uint8_t> file_bytes(data + 3, data + 3 + file_length);
    FuzzedDataProvider in(data + 3 + file_length, size - 3 - file_length);

    const fs::path dir = tezo::fuzz::scratch_dir() / "pak";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = pak_file_path(dir, 0);
    if (flags & 1) write_all(file, file_bytes);
    if (flags & 2) {
        std::vector<uint8_t> backup = file_bytes;
        if (!(flags & 4)) backup.resize(kImageSize, 0);  // a backup of the right size with these bytes
        write_all(file.string() + ".bak", backup);
    }

    LoadedPak loaded = load_pak_file(file);
    PakImage& image = loaded.image;
    check_sound(image);

    // A bounded number of operations: each may write and reread the file.
    for (int op = 0; op < 64 && in.remaining_bytes() > 0; ++op) {
        const int note = in.ConsumeIntegralInRange<int>(-2, kNoteCount + 1);
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: {
            const int64_t offset = in.ConsumeIntegralInRange<int64_t>(-300, 40000);
            const int64_t length = in.ConsumeIntegralInRange<int64_t>(-300, 40000);
            std::vector<Segment> segments;
            if (image.locate(note, offset, length, segments) == kOk) {
                int64_t total = 0;
                for (const Segment& s : segments) {
                    if (s.length <= 0 || s.image_offset < kFirstDataPage * kPageSize ||
                        s.image_offset + s.length > (kLastDataPage + 1) * kPageSize)
                        std::abort();
                    total += s.length;
                }
                if (total != length) std::abort();
            }
            break;
        }
        case 1: {
            uint8_t name[kNameSize];
            uint8_t ext[kExtensionSize];
            for (auto& b : name) b = in.ConsumeIntegral<uint8_t>();
            for (auto& b : ext) b = in.ConsumeIntegral<uint8_t>();
            int created = -1;
            const int before = image.free_pages();
            const int64_t bytes = in.ConsumeIntegralInRange<int64_t>(-10, 40000);
            if (image.allocate(in.ConsumeIntegral<uint16_t>(), in.ConsumeIntegral<uint32_t>(), name, ext, bytes,
                               created) == kOk) {
                if (!image.note(created) || image.free_pages() >= before) std::abort();
            }
            break;
        }
        case 2:
            if (image.delete_note(note) == kOk && image.note_used(note)) std::abort();
            break;
        case 3:
            (void)image.note(note);
            (void)image.find_file(in.ConsumeIntegral<uint16_t>(), in.ConsumeIntegral<uint32_t>(), nullptr, nullptr);
            break;
        case 4: {
            // What was written must load back as the same image.
            std::string error;
            if (save_pak_file(file, image, error)) {
                LoadedPak again = load_pak_file(file);
                if (again.source != LoadedPak::Source::File || again.image.bytes() != image.bytes()) std::abort();
            }
            break;
        }
        }
        check_sound(image);
    }
    return 0;
}

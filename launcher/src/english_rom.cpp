/*
 * Builds the English ROM by applying an IPS patch to an in-memory copy of the Japanese one.
 * apply_ips walks the patch twice with scan_ips_records: the first pass checks the records and
 * measures the output, the second writes them through copy_record. The result goes to a temporary
 * file, is verified there, and only then takes the output path. ensure_en_rom is the entry point
 * that skips this work when a valid English ROM already exists.
 */
#include "english_rom.h"

#include "file_io.h"
#include "rom_verify.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace tezo_launcher {

namespace fs = std::filesystem;

namespace {

// A patch is at most a few hundred KiB; anything this large is not one.
constexpr std::size_t kMaxPatchSize = 64u << 20;

// IPS stores its numbers most significant byte first: 01 02 03 gives 0x010203. Widening before the
// shift keeps the arithmetic unsigned.
uint32_t be24(const uint8_t* p)
{
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
}

uint32_t be16(const uint8_t* p)
{
    return (uint32_t{p[0]} << 8) | uint32_t{p[1]};
}

// There is no bounds check here. The caller has to size the image to at least the output size
// measured by an earlier scan of the same patch.
void copy_record(const IpsRecord& record, void* context)
{
    auto& image = *static_cast<std::vector<uint8_t>*>(context);
    uint8_t* to = image.data() + record.offset;
    if (record.data != nullptr) {
        std::memcpy(to, record.data, record.length);
    } else {
        std::memset(to, record.fill, record.length);
    }
}

} // namespace

bool scan_ips_records(std::span<const uint8_t> patch, void (*visit)(const IpsRecord&, void*), void* context,
                      uint64_t& output_size, std::string* error)
{
    output_size = 0;
    // Skips the five bytes of "PATCH".
    std::size_t pos = 5;
    const std::size_t size = patch.size();
    while (pos < size) {
        const std::size_t left = size - pos;
        const uint8_t* p = patch.data() + pos;
        // The end marker sits where an offset would, so it has to be tested first; otherwise it
        // would be parsed as a record at 0x454F46. Bytes after the marker are ignored.
        if (left >= 3 && std::memcmp(p, "EOF", 3) == 0) {
            break;
        }
        // A record needs at least a three-byte offset and a two-byte length.
        if (left < 5) {
            set_error(error, "truncated IPS record");
            return false;
        }
        IpsRecord record;
        record.offset = be24(p);
        const uint32_t length = be16(p + 3);
        if (length != 0) {
            if (left < 5 + std::size_t{length}) {
                set_error(error, "truncated IPS record");
                return false;
            }
            record.length = length;
            // Points into the patch buffer, so the record is usable only while that buffer lives.
            record.data = p + 5;
            pos += 5 + length;
        } else {
            // Length zero marks a run: two more bytes of count and one of fill, eight in total.
            // For example 00 01 00 00 00 00 10 FF means 16 bytes of 0xFF at offset 0x100, ending
            // at 272.
            if (left < 8) {
                set_error(error, "truncated IPS RLE record");
                return false;
            }
            record.length = be16(p + 5);
            if (record.length == 0) {
                set_error(error, "zero-length IPS RLE record");
                return false;
            }
            record.fill = p[7];
            pos += 8;
        }
        output_size = std::max<uint64_t>(output_size, uint64_t{record.offset} + record.length);
        if (visit != nullptr) {
            visit(record, context);
        }
    }
    return true;
}

bool apply_ips(const fs::path& jp_rom, const fs::path& patch_path, const fs::path& output, std::string* error)
{
    std::vector<uint8_t> patch;
    if (!read_file(patch_path, patch, error, kMaxPatchSize)) {
        return false;
    }
    // Eight bytes is the shortest patch accepted, enough for "PATCH" plus "EOF".
    if (patch.size() < 8 || std::memcmp(patch.data(), "PATCH", 5) != 0) {
        set_error(error, "not an IPS patch: " + patch_path.string());
        return false;
    }

    // The size is known before anything is read: a wrong file costs a status query.
    struct stat st {};
    if (::stat(jp_rom.c_str(), &st) != 0) {
        set_error(error, "cannot open " + jp_rom.string());
        return false;
    }
    if (!verify_jp_rom(jp_rom, error)) {
        return false;
    }
    std::vector<uint8_t> image;
    if (!read_file(jp_rom, image, error, kJapaneseRomSize)) {
        return false;
    }
    if (image.size() != kJapaneseRomSize) {
        set_error(error, "Japanese ROM missing or wrong size: " + jp_rom.string());
        return false;
    }

    // Writing over the user's only Japanese dump (or the patch), under any name, is refused.
    if (same_file(jp_rom, output) || same_file(patch_path, output)) {
        set_error(error, "English ROM path names the same file as the " +
                             std::string(same_file(jp_rom, output) ? "Japanese ROM: " : "IPS patch: ") +
                             output.string());
        return false;
    }

    uint64_t output_size = 0;
    // With no visitor this pass only validates and measures. Records preceding a malformed one
    // would already have been visited, so the image is not touched until the whole patch has
    // passed.
    if (!scan_ips_records(patch, nullptr, nullptr, output_size, error)) {
        return false;
    }
    // Equality here is what keeps copy_record in bounds: no record ends past output_size, and the
    // image is resized to exactly that size.
    if (output_size != kEnglishRomSize) {
        set_error(error, "IPS output size " + std::to_string(output_size) + " does not match canonical English ROM");
        return false;
    }
    // Bytes added beyond the Japanese size are zero wherever no record writes them.
    image.resize(kEnglishRomSize, 0);
    if (!scan_ips_records(patch, copy_record, &image, output_size, error)) {
        return false;
    }

    if (!create_parent_folder(output, error)) {
        return false;
    }
    auto temp = TempFile::create(output, ".tmp");
    if (!temp) {
        set_error(error, "cannot write " + output.string() + ".tmp");
        return false;
    }
    if (!temp->write(image) || !temp->finish()) {
        set_error(error, "cannot write " + temp->path().string() + ": " + system_error_text(temp->error_number()));
        return false;
    }
    // Only a good English ROM ever reaches the output path.
    if (!verify_en_rom(temp->path(), error)) {
        return false;
    }

    struct stat existing {};
    // lstat looks at the entry itself, so a dangling link at the output path is also noticed and
    // moved aside. A file that already verifies is simply replaced by the rename.
    if (::lstat(output.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) && !verify_en_rom(output, nullptr)) {
        const auto aside = move_aside(output, ".invalid", error);
        if (!aside) {
            return false;
        }
        std::fprintf(stderr, "Kept the previous %s (not the English ROM) as %s\n", output.c_str(), aside->c_str());
    }
    if (!temp->rename_to(output)) {
        set_error(error, "cannot replace " + output.string() + ": " + system_error_text(temp->error_number()));
        return false;
    }
    // Checks the file under its final name, so true describes what is in place and not just the
    // temporary file.
    return verify_en_rom(output, error);
}

bool ensure_en_rom(const Config& config, bool allow_make, std::string* error)
{
    // No error is passed because an invalid or missing ROM is an expected case here. When it is
    // valid, neither the Japanese ROM nor the patch needs to exist.
    if (verify_en_rom(config.en_rom, nullptr)) {
        return true;
    }
    if (!allow_make) {
        set_error(error, "English ROM is invalid; use --make-en or the Generate button");
        return false;
    }
    // apply_ips makes the output folder itself, once the patch has proved good.
    return apply_ips(config.jp_rom, config.ips_patch, config.en_rom, error);
}

} // namespace tezo_launcher

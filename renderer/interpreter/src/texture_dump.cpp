// The texture dump: TMEM image, load sources and load descriptions of every distinct texture,
// for building replacement packs.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "prism/interpreter/state.h"
#include "prism/interpreter/rdp.h"
#include "prism/interpreter/texture_manager.h"

namespace Prism {

namespace {

// Files that cannot be opened are skipped; the next ones are still tried.
void writeFile(const std::filesystem::path &path, const void *bytes, size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    if (size > 0) std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

void writeJson(const std::filesystem::path &path, const nlohmann::json &j) {
    // Object keys come out sorted in this JSON library's default object type, so equal content
    // gives identical files.
    const std::string text = j.dump() + "\n";
    writeFile(path, text.data(), text.size());
}

const char *loadTypeName(LoadOperation::Type type) {
    switch (type) {
    case LoadOperation::Type::Block: return "Block";
    case LoadOperation::Type::TLUT: return "TLUT";
    default: return "Tile";
    }
}

const char *tlutName(uint32_t tlut) {
    switch (tlut) {
    case 0x8000: return "RGBA16";
    case 0xC000: return "IA16";
    default: return "None";
    }
}

nlohmann::json describe(const LoadOperation &op) {
    nlohmann::json j;
    j["texture"] = op.texture;
    j["tile"] = op.tile;
    j["type"] = loadTypeName(op.type);
    return j;
}

// Writes `count` guest bytes from `start` as they lie in the host copy; a range that is negative
// or leaves guest memory is skipped with a warning.
void writeGuestRange(const std::filesystem::path &path, const State &state, int64_t start, int64_t count) {
    // The start is limited to 32 bits before the cast, since 0x100000010 would otherwise be tested
    // as 0x10. The last condition then rejects such a start.
    if (start < 0 || count <= 0 || !state.memory.valid(uint32_t(std::min<int64_t>(start, UINT32_MAX)), uint64_t(count)) || start > UINT32_MAX) {
        std::fprintf(stderr, "[Prism] Texture dump: load range at %" PRId64 " of %" PRId64 " bytes is outside guest memory; %s not written\n",
                     start, count, path.filename().c_str());
        return;
    }
    writeFile(path, state.memory.data() + start, size_t(count));
}

} // namespace

// Writes a group of files that share the hash as their base name: the TMEM image, the guest bytes
// and description of the load behind the tile, the same for its palette, and the tile description.
void TextureManager::dumpTexture(uint64_t hash, State *state, const LoadTile &tile, uint16_t width, uint16_t height, uint32_t tlut) {
    // The hash is recorded before anything is written, so a texture is tried once even if some of
    // its files fail.
    if (!dumpedHashes.insert(hash).second) {
        return;
    }
    const std::filesystem::path &dir = state->textureDumpDirectory;
    char base[64];
    std::snprintf(base, sizeof(base), "%016" PRIx64 ".v%u", hash, 5u);
    const std::string name(base);
    const RDP &rdp = *state->rdp;
    writeFile(dir / (name + ".tmem"), rdp.tmem, sizeof(rdp.tmem));

    // Loads are recorded by the TMEM word they start at, so the tile's own start address finds the
    // load that filled it.
    const LoadOperation &load = rdp.tmemLoadOperations[tile.tmem & 511];
    const int64_t s = load.texture.siz & 3;
    // Width to bytes for any texel size, where size 0 is half a byte: 32 texels of size 2 give (32
    // << 2) >> 1 = 64.
    int64_t rowBytes = (int64_t(load.texture.width) << s) >> 1;
    const int64_t ulsBytes = (int64_t(load.tile.uls >> 2) << s) >> 1;
    int64_t start = load.texture.address, loadBytes = 0;
    if (load.type == LoadOperation::Type::Tile) {
        start = int64_t(load.texture.address) + ulsBytes + int64_t(load.tile.ult >> 2) * rowBytes;
        // Whole image rows are counted even if the tile covers part of each. Rows 0 to 124 in
        // quarter texels are 32 rows, or 2048 bytes at 64 bytes a row.
        loadBytes = (int64_t(load.tile.lrt >> 2) - int64_t(load.tile.ult >> 2) + 1) * rowBytes;
    } else if (load.type == LoadOperation::Type::Block) {
        start = int64_t(load.texture.address) + int64_t(load.tile.ult) * rowBytes + ulsBytes;
        // The texel span becomes 64-bit words, with 8 bytes added for the last one. A span of 1023
        // at size 2 gives 255 * 8 + 8 = 2048.
        loadBytes = ((int64_t(load.tile.lrs) - int64_t(load.tile.uls)) >> (4 - (load.tile.siz & 3))) * 8 + 8;
        rowBytes = std::max<int64_t>(rowBytes, int64_t(tile.line) * 8);
    }
    const int64_t sampleBytes = std::max<int64_t>((int64_t(width) << (tile.siz & 3)) >> 1, rowBytes) * height;
    if (sampleBytes != 0 || loadBytes != 0) {
        // The larger of what is sampled and what was loaded, so the file covers both. A TLUT load
        // leaves loadBytes at 0 and relies on the sampled size.
        writeGuestRange(dir / (name + ".rice.rdram"), *state, start, std::max(sampleBytes, loadBytes));
        writeJson(dir / (name + ".rice.json"), describe(load));
    }

    if (tlut != 0) {
        // Palettes start at word 256, the upper half of TMEM. 4-bit tiles choose one of several,
        // 16 words apart, so palette 3 is looked up at 304; other sizes use the one at 256.
        const LoadOperation &palette = rdp.tmemLoadOperations[(tile.siz == 0 ? 256 + 16 * uint32_t(tile.palette) : 256) & 511];
        const int64_t ps = palette.texture.siz & 3;
        const int64_t paletteRowBytes = (int64_t(palette.texture.width) << ps) >> 1;
        const LoadTile &pt = palette.tile;
        const int64_t paletteBytes = (int64_t(pt.lrt >> 2) - int64_t(pt.ult >> 2)) * paletteRowBytes + 8 +
                                     (int64_t(pt.lrs >> 2) - int64_t(pt.uls >> 2)) * 8;
        if (paletteBytes != 0) {
            const int64_t paletteStart =
                int64_t(palette.texture.address) + ((int64_t(pt.uls >> 2) << ps) >> 1) + paletteRowBytes * int64_t(pt.ult >> 2);
            writeGuestRange(dir / (name + ".rice.palette.rdram"), *state, paletteStart, paletteBytes);
            writeJson(dir / (name + ".rice.palette.json"), describe(palette));
        }
    }

    nlohmann::json description;
    description["height"] = height;
    description["tile"] = tile;
    description["tlut"] = tlutName(tlut);
    description["width"] = width;
    writeJson(dir / (name + ".tile.json"), description);
}

} // namespace Prism

// Microcode identification by prefix hashes, and the family tables.
#include "prism/interpreter/gbi_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <xxhash.h>

#include "prism/interpreter/gbi_extended.h"
#include "prism/interpreter/gbi_f3d.h"
#include "prism/interpreter/gbi_f3dex.h"
#include "prism/interpreter/gbi_f3dex2.h"
#include "prism/interpreter/gbi_s2dex.h"
#include "prism/interpreter/rdp.h"

namespace Prism {

// Identifies microcode by hashing prefixes of guest memory and hands out the matching command
// table from a cache with one entry per family. getGBIForUCode looks up text and data separately,
// picks an instance that both list, and has fillFamily build the table on first use. The
// constructor sorts the shared database by size, which the single forward pass of findSegment
// depends on. Callers get pointers into the cache, so a later request for the same family also
// changes the flags seen through an earlier pointer.
GBIManager::GBIManager(GBIDatabase database) : database(database) {
    GBI_EXTENDED::initialize();
    // The flag lives with the database, so another manager built on the same one skips the sort.
    if (!*database.sorted) {
        const auto bySize = [](const GBISegment &a, const GBISegment &b) { return a.size < b.size; };
        // A stable sort keeps entries of equal size in database order, which decides the winner
        // when several match in findSegment.
        std::stable_sort(database.text->begin(), database.text->end(), bySize);
        std::stable_sort(database.data->begin(), database.data->end(), bySize);
        *database.sorted = true;
    }
}

namespace {

// Walks the size-sorted entries once, continuing one streaming hash, and returns the last entry
// whose hash matches. Prefixes that would leave guest memory stop the walk: no later entry can
// be read whole.
const GBISegment *findSegment(const std::vector<GBISegment> &segments, const GuestMemory &memory, uint32_t address) {
    XXH3_state_t *hashState = XXH3_createState();
    XXH3_64bits_reset(hashState);
    uint32_t hashed = 0;
    uint64_t digest = 0;
    const GBISegment *found = nullptr;
    for (const GBISegment &segment : segments) {
        // Only the bytes beyond the last prefix are added. For sizes 0x100, 0x100 and 0x180 the
        // first hashes 0x100 bytes, the second reuses the digest and the third adds 0x80.
        if (segment.size > hashed) {
            if (!memory.valid(address, segment.size)) {
                break;
            }
            XXH3_64bits_update(hashState, memory.data() + address + hashed, segment.size - hashed);
            digest = XXH3_64bits_digest(hashState);
            hashed = segment.size;
        }
        if (segment.hash == digest) {
            // The walk goes on after a match, so a longer matching prefix replaces a shorter one.
            found = &segment;
        }
        // An entry with all bits set in its hash acts as a probe: it prints the digest and length
        // reached at that point in the walk.
        if (segment.hash == UINT64_MAX) {
            std::printf("HASH: 0x%016lXULL SIZE: 0x%X\n", (unsigned long)digest, hashed);
        }
    }
    // The walk leaves its loop with break, not return, so that the hash state is freed on every
    // path.
    XXH3_freeState(hashState);
    return found;
}

} // namespace

GBI *GBIManager::fillFamily(GBIUCode ucode) {
    GBI &gbi = gbiCache[uint32_t(ucode)];
    // A ucode other than Unknown marks the entry as already filled.
    if (gbi.ucode != GBIUCode::Unknown) {
        return &gbi;
    }
    gbi.ucode = ucode;
    // The RDP set goes in first because the family setups overwrite some of its slots.
    GBI_RDP::setup(&gbi, true);
    switch (ucode) {
    case GBIUCode::F3D: GBI_F3D::setup(&gbi); break;
    case GBIUCode::F3DGOLDEN: GBI_F3DGOLDEN::setup(&gbi); break;
    case GBIUCode::F3DPD: GBI_F3DPD::setup(&gbi); break;
    case GBIUCode::F3DWAVE: GBI_F3DWAVE::setup(&gbi); break;
    case GBIUCode::F3DEX: GBI_F3DEX::setup(&gbi); break;
    case GBIUCode::F3DEX2: GBI_F3DEX2::setup(&gbi); break;
    case GBIUCode::F3DZEX2: GBI_F3DZEX2::setup(&gbi); break;
    case GBIUCode::L3DEX2: GBI_L3DEX2::setup(&gbi); break;
    case GBIUCode::S2DEX: GBI_S2DEX::setup(&gbi); break;
    case GBIUCode::S2DEX2: GBI_S2DEX2::setup(&gbi); break;
    default:
        // An unknown family keeps ucode 0 and only the RDP set.
        break;
    }
    return &gbi;
}

GBI *GBIManager::getGBIForUCode(const GuestMemory &memory, uint32_t textAddress, uint32_t dataAddress) {
    const GBISegment *text = findSegment(*database.text, memory, textAddress);
    const GBISegment *data = findSegment(*database.data, memory, dataAddress);
    // Both segments have to match. The deduction that follows only prints hints; the result is
    // null either way.
    if (text == nullptr || data == nullptr) {
        std::fprintf(stderr, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
        deduceGBIInformation(memory, textAddress, dataAddress);
        return nullptr;
    }
    const GBIInstance *instance = nullptr;
    for (const GBIInstance *candidate : text->instances) {
        if (std::find(data->instances.begin(), data->instances.end(), candidate) != data->instances.end()) {
            // If the segments share several instances, the last one in the text entry's list is
            // taken.
            instance = candidate;
        }
    }
    if (instance == nullptr) {
        std::fprintf(stderr, "Unable to find a GBI that is shared between the text and data segment. Is the GBI database configured incorrectly?\n");
        return nullptr;
    }
    GBI *gbi = fillFamily(instance->ucode);
    if (instance->ucode == GBIUCode::Unknown) {
        // Family 0 keeps ucode 0 and is refilled with the same RDP set at every selection.
        gbi->ucode = GBIUCode::Unknown;
    }
    // Instances of one family share a cached table, so the flags are set again at every selection,
    // not just when the table is filled.
    gbi->flags = instance->flags;
    return gbi;
}

// Searches the first 2048 bytes of the data segment for a readable name and prints what it finds,
// without touching the cache.
void GBIManager::deduceGBIInformation(const GuestMemory &memory, uint32_t, uint32_t dataAddress) {
    char copy[2048];
    for (uint32_t i = 0; i < sizeof(copy); i++) {
        copy[i] = char(memory.readU8(dataAddress + i));
    }
    const std::string_view view(copy, sizeof(copy));
    const size_t start = view.find("RSP");
    if (start == std::string_view::npos) {
        return;
    }
    size_t end = start;
    // The name ends at the first byte of 10 or less, such as a line feed or a terminator. The
    // unsigned cast keeps bytes from 0x80 up from counting as negative and ending it early.
    while (end < view.size() && uint8_t(view[end]) > 10) {
        end++;
    }
    const std::string_view name = view.substr(start, end - start);
    // The view has no terminator of its own, so the length is passed to the format explicitly.
    std::fprintf(stderr, "Detected name in data: %.*s\n", int(name.size()), name.data());
    const bool versionTwo = name.find("2.") != std::string_view::npos;
    if (name.find("F3DEX") != std::string_view::npos && versionTwo) {
        std::fprintf(stderr, "Detected text size is 0x%X\n",
                     memory.readU32(dataAddress + 0x410) + memory.readU16(dataAddress + 0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", uint32_t(memory.readU16(dataAddress + 0x380)));
    }
    if (name.find("S2DEX") != std::string_view::npos && versionTwo) {
        std::fprintf(stderr, "Detected text size is 0x%X\n",
                     memory.readU32(dataAddress + 0x31C) + memory.readU16(dataAddress + 0x320) + 1);
    }
}

// The raw table has its own cache entry and is filled once, with opcodes starting at zero instead
// of 0xC0.
GBI *GBIManager::getGBIForRDP() {
    GBI &gbi = gbiCache[uint32_t(GBIUCode::RDP)];
    if (gbi.ucode == GBIUCode::Unknown) {
        gbi.ucode = GBIUCode::RDP;
        GBI_RDP::setup(&gbi, false);
    }
    return &gbi;
}

// Uses the same cache entry as an identified F3D microcode, so the default flags also replace any
// set there earlier.
GBI *GBIManager::getFallbackGBI() {
    GBI *gbi = fillFamily(GBIUCode::F3D);
    gbi->flags = GBIFlags();
    return gbi;
}

// Selects a table without hashing anything; the caller vouches for the family and supplies the
// flags.
GBI *GBIManager::getGBIForFamily(GBIUCode ucode, const GBIFlags &flags) {
    GBI *gbi = fillFamily(ucode);
    gbi->flags = flags;
    return gbi;
}

GBIFunction GBIManager::getExtendedFunction() { return &GBI_EXTENDED::extendedOp; }

} // namespace Prism

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "prism/interpreter/display_list.h"
#include "prism/interpreter/guest_memory.h"

namespace Prism {

// One known microcode build.
struct GBIInstance {
    const char *name;
    GBIUCode ucode;
    GBIFlags flags;
};

// A database entry: the hash of the first `size` bytes of a microcode's text or data, and the
// builds that start with exactly those bytes.
struct GBISegment {
    uint32_t size;
    uint64_t hash;
    std::vector<const GBIInstance *> instances;
};

// The built-in database. Only rows whose hashes were measured are carried.
extern std::vector<GBISegment> textSegments;
extern std::vector<GBISegment> dataSegments;
extern bool textAndDataSegmentsSorted;

// The database a manager identifies against: the built-in one, or one a test supplies. Each is
// sorted by size once, the first time a manager is built over it.
struct GBIDatabase {
    std::vector<GBISegment> *text;
    std::vector<GBISegment> *data;
    bool *sorted;

    static GBIDatabase builtIn() { return {&textSegments, &dataSegments, &textAndDataSegmentsSorted}; }
};

// Recognises a task's microcode by hashing prefixes of its text and data, and owns the
// command table of each family.
struct GBIManager {
    std::array<GBI, GBIUCodeCount> gbiCache;
    GBIDatabase database;

    GBIManager() : GBIManager(GBIDatabase::builtIn()) {}
    explicit GBIManager(GBIDatabase database);

    GBI *getGBIForUCode(const GuestMemory &memory, uint32_t textAddress, uint32_t dataAddress);
    void deduceGBIInformation(const GuestMemory &memory, uint32_t textAddress, uint32_t dataAddress);
    GBI *getGBIForRDP();
    // The table used for a microcode the database does not know: the game's lists use the F3D
    // encoding, so they are read with that family and no build flags.
    GBI *getFallbackGBI();
    static GBIFunction getExtendedFunction();
    // The table of a family with the given build flags, as a lookup that matched such a build
    // would return it (tools and tests select families this way).
    GBI *getGBIForFamily(GBIUCode ucode, const GBIFlags &flags);

private:
    GBI *fillFamily(GBIUCode ucode);
};

} // namespace Prism

/*
 * Packs pak images behind a flag byte and a length, with operation bytes after them, in the order
 * the target reads them.
 */
#include "fuzz_support.h"
#include "tezo/pak/pak_image.h"

using namespace tezo::pak;

namespace {

tezo::fuzz::Bytes seed(uint8_t flags, const PakImage& image, const tezo::fuzz::Bytes& ops) {
    tezo::fuzz::Bytes bytes{flags};
    bytes.push_back(uint8_t(kImageSize & 0xFF));
    bytes.push_back(uint8_t(kImageSize >> 8));
    bytes.insert(bytes.end(), image.bytes().begin(), image.bytes().end());
    bytes.insert(bytes.end(), ops.begin(), ops.end());
    return bytes;
}

} // namespace

void tezo::fuzz::write_seeds(Seeds& seeds) {
    PakImage fresh;
    seeds.add("fresh", seed(1, fresh, {}));
    PakImage used;
    int note = -1;
    const uint8_t name[kNameSize] = {'F', 'U', 'Z', 'Z'};
    used.allocate(0x3031, 0x4E5A4A45, name, nullptr, 3000, note);
    used.allocate(0x3031, 0x4E5A4A45, nullptr, nullptr, 256, note);
    // FuzzedDataProvider takes integers from the end of its data, so these operation bytes are
    // used from last to first.
    seeds.add("two_notes", seed(1, used, {0, 1, 0, 0, 0, 0, 4, 2, 1, 3, 0}));
    // Flags 6 set bits 1 and 2: no main file, only a backup with the same bytes.
    seeds.add("backup_only", seed(6, used, {4}));
    PakImage broken = used;
    broken.set_page_entry(kFirstDataPage, kFirstDataPage);  // a chain that loops
    seeds.add("looping_chain", seed(3, broken, {0, 0}));
}

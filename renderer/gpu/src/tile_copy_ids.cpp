/*
 * Issues ids for tile copies, reusing those of earlier frames by rounded size, and maps
 * reinterpretation keys to ids until nextFrame.
 */
#include "prism/gpu/tile_copy_ids.h"

namespace Prism {

uint64_t TileCopyIds::issue(uint32_t width, uint32_t height) {
    // Rounds up to multiples of 32: 33 becomes 64, while 32 stays.
    const uint32_t tw = (width + 31) & ~31u, th = (height + 31) & ~31u;
    for (auto &[id, entry] : ids) {
        // Skipping ids already issued this frame keeps two of its copies apart.
        if (entry.frame != frameNumber && entry.roundedWidth == tw && entry.roundedHeight == th) {
            entry.frame = frameNumber;
            return id;
        }
    }
    const uint64_t id = largest() + 1;
    ids[id] = Entry{tw, th, frameNumber};
    return id;
}

std::optional<uint64_t> TileCopyIds::findReinterpretation(uint64_t key) const {
    const auto found = reinterpretations.find(key);
    if (found == reinterpretations.end()) return std::nullopt;
    return found->second;
}

void TileCopyIds::addReinterpretation(uint64_t key, uint64_t id) { reinterpretations.emplace(key, id); }

void TileCopyIds::nextFrame() {
    reinterpretations.clear();
    frameNumber++;
}

} // namespace Prism

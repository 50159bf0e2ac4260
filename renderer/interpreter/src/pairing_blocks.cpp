/*
 * Hands out emptied blocks for reuse and puts index lists into ascending order without repeats.
 */
#include "pairing_blocks.h"

namespace Prism {

// The reference lasts only until the next add, which may move the blocks.
PairBlock &PairBlockPool::add() {
    if (used == blocks.size()) blocks.emplace_back();
    PairBlock &b = blocks[used++];
    b.current.clear();
    b.previous.clear();
    b.head = 0;
    return b;
}

void sortUnique(std::vector<uint32_t> &v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

} // namespace Prism

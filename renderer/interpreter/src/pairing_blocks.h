#pragma once

// Candidate pairs of game-frame matching held as blocks rather than one by one. When many calls
// share one call hash, every current call of the hash pairs with every previous one: the
// transforms, tiles and look-ats they bring form complete blocks (each current index with each
// previous index of the block), and the pairs are walked without being listed. Both walks give
// exactly the assignment of the listed pairs: the smallest usable previous index per current
// index in ascending order (tiles, look-ats), and greedy lowest score first (transforms).

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Prism {

struct PairBlock {
    std::vector<uint32_t> current, previous; // ascending, no repeats
    size_t head = 0;                         // previous entries before it are taken for good
    size_t pairCount() const { return current.size() * previous.size(); }
};

// Blocks of one scene's matching; their lists keep their storage from scene to scene.
struct PairBlockPool {
    std::vector<PairBlock> blocks;
    size_t used = 0;

    void clear() { used = 0; }
    PairBlock &add();
    // Drops the block add() returned last.
    void dropLast() { used--; }
    PairBlock *begin() { return blocks.data(); }
    PairBlock *end() { return blocks.data() + used; }
    bool empty() const { return used == 0; }
};

void sortUnique(std::vector<uint32_t> &v);

// For each current index in ascending order that is not `done`, the smallest previous index
// among its listed pairs (sorted, unique) and its blocks that `usable` accepts goes to `take`.
// `taken` previous indices stay unusable for every later current index.
template <typename Done, typename Taken, typename Usable, typename Take>
void pairInIndexOrder(const std::vector<std::pair<uint32_t, uint32_t>> &pairs, PairBlockPool &pool,
                      std::vector<std::pair<uint32_t, uint32_t>> &order, Done done, Taken taken, Usable usable, Take take) {
    // (current index, block number), with the listed pairs as block number UINT32_MAX.
    order.clear();
    for (size_t i = 0; i < pairs.size(); i++) {
        if (i == 0 || pairs[i].first != pairs[i - 1].first) order.emplace_back(pairs[i].first, UINT32_MAX);
    }
    for (uint32_t b = 0; b < pool.used; b++) {
        for (uint32_t c : pool.blocks[b].current) order.emplace_back(c, b);
    }
    std::sort(order.begin(), order.end());
    size_t listed = 0;
    for (size_t i = 0; i < order.size();) {
        const uint32_t c = order[i].first;
        size_t end = i;
        while (end < order.size() && order[end].first == c) end++;
        while (listed < pairs.size() && pairs[listed].first < c) listed++;
        if (!done(c)) {
            bool found = false;
            uint32_t best = 0;
            for (size_t j = listed; j < pairs.size() && pairs[j].first == c; j++) {
                if (usable(c, pairs[j].second)) {
                    best = pairs[j].second;
                    found = true;
                    break;
                }
            }
            for (size_t k = i; k < end; k++) {
                if (order[k].second == UINT32_MAX) continue;
                PairBlock &b = pool.blocks[order[k].second];
                while (b.head < b.previous.size() && taken(b.previous[b.head])) b.head++;
                for (size_t j = b.head; j < b.previous.size(); j++) {
                    const uint32_t p = b.previous[j];
                    if (found && p >= best) break;
                    if (usable(c, p)) {
                        best = p;
                        found = true;
                        break;
                    }
                }
            }
            if (found) take(c, best);
        }
        i = end;
    }
}

} // namespace Prism

#include "fuzz_support.h"

namespace {

void put32(tezo::fuzz::Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

// Rule data the checks accept: five nodes, each table at its own pointer word with the records
// the save image holds; and the same with 2,500 nodes.
void tezo::fuzz::write_seeds(Seeds& seeds) {
    const uint16_t records[] = {17, 4, 47, 2, 3, 8, 46, 23, 20, 3, 3};
    for (uint32_t nodes : {5u, 2500u}) {
        Bytes b;
        put32(b, 18 * nodes);
        put32(b, nodes);
        put32(b, 0x52440107);
        for (uint8_t i = 0; i < 11; ++i) {
            b.push_back(i);
            b.push_back(static_cast<uint8_t>(records[i] >> 8));
            b.push_back(static_cast<uint8_t>(records[i]));
        }
        for (uint32_t k = 0; k < nodes; ++k) {
            b.push_back(static_cast<uint8_t>(k >> 7));
            b.push_back(static_cast<uint8_t>(2 * k));
            b.push_back(static_cast<uint8_t>(k % 4));
        }
        seeds.add(nodes == 5 ? "five_nodes" : "largest", b);
    }
}

// The rule data a patched ROM gives the start-up: the segment's header and the game data naming
// the eleven character tables. Rule data the checks refuse ends the game with a fatal error,
// so it stops here; accepted data is initialised (again and again, as refused loads do) and
// its state packed and unpacked, all inside its blocks and the save buffer.
//   input: node table size, node count, stamp (three words); then per table a selector byte
//          (below 11 picks that table's pointer word, else the next word is taken as it is),
//          a record count (u16) and a source word; then node keys and follow-ups for the table.
#include <algorithm>

#include "fuzz_support.h"
#include "game_state_guest.h"

namespace {

// Big-endian fields from the front of the input; zeros once it has run out.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | (at < size ? data[at++] : 0u);
        return v;
    }
    size_t remaining() const { return size - at; }
};

// The fuzzer's own limit: tables the heap cannot hold end the run with a fatal error too.
constexpr uint64_t kHeapBudget = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameStateGuest g;
    Reader in{data, size};
    game::testing::RuleData rules;
    rules.node_table_size = in.take(4);
    rules.node_count = in.take(4);
    for (uint8_t& b : rules.stamp) b = static_cast<uint8_t>(in.take(1));
    for (auto& t : rules.tables) {
        const uint32_t pick = in.take(1);
        t.pointer_word = pick < game::kCharacterTableCount ? game::kCharacterTableWords[pick].pointer_word : in.take(4);
        t.count = in.take(2);
    }
    rules.nodes.clear();
    // The loader's limits are fuzzed: a table past the room runs over the header, as it must.
    rules.nodes_over_header = true;
    while (in.remaining() >= 3 && rules.nodes.size() < 3000) {
        const auto key = static_cast<int16_t>(in.take(2));
        rules.nodes.push_back({key, static_cast<uint8_t>(in.take(1))});
    }
    for (const auto& p : rules.ram()) {
        for (size_t i = 0; i < p.bytes.size(); ++i) game::store_byte(g.rdram, p.addr + static_cast<uint32_t>(i), p.bytes[i]);
    }
    // The header words as the start-up copies them, for the checks.
    game::KeyedRecordCount(g.rdram) = *rules.node_count;
    game::RuleNodeTableSize(g.rdram) = *rules.node_table_size;
    if (game::check_rule_data(g.rdram)) return 0;
    uint64_t bytes = *rules.node_table_size + 6ull * *rules.node_count;
    for (uint32_t i = 0; i < game::kCharacterTableCount; ++i) {
        bytes += 2ull * 18 * std::max<uint64_t>(rules.tables[i].count, 47);
    }
    if (bytes > kHeapBudget) return 0;
    g.use_rule_data(rules);
    g.run(func_8005D150);
    g.run(func_8005F01C);
    g.run(func_8005F410, {tezo::fuzz::GameStateGuest::kImage});
    g.unpack_and_pack();
    return 0;
}

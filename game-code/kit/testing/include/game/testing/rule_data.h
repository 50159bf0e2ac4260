// A small rule data segment for tests and harness ROMs: the header, the node table, the eleven
// character tables and the game data naming them, and the completion flag list.
#ifndef GAME_TESTING_RULE_DATA_H
#define GAME_TESTING_RULE_DATA_H

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"

namespace game::testing {

struct RuleData {
    struct Node {
        int16_t key;
        uint8_t follow_up;
    };
    struct Table {
        uint32_t count;           // records in the ROM
        uint32_t pointer_word;    // where the game data says the block goes
    };
    struct Piece {
        uint32_t addr;  // ROM offset or guest address
        std::vector<uint8_t> bytes;
    };

    std::vector<Node> nodes = {{3, 0}, {7, 1}, {12, 2}, {40, 3}, {41, 0}};
    std::optional<uint32_t> node_count;       // the header's count, when not the nodes'
    std::optional<uint32_t> node_table_size;  // the header's size, when not the nodes'
    std::array<uint8_t, 4> stamp = {0x52, 0x44, 0x01, 0x07};
    std::array<Table, kCharacterTableCount> tables = default_tables();
    std::vector<uint8_t> completion_flags = {1, 2, 3, 4, 5};

    static std::array<Table, kCharacterTableCount> default_tables() {
        std::array<Table, kCharacterTableCount> t{};
        for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
            t[i] = {kCharacterTableWords[i].saved_records, kCharacterTableWords[i].pointer_word};
        }
        return t;
    }
    // Where table i lies in the segment (inside the first message bank, unused by these tests).
    static uint32_t table_source(uint32_t i) { return kRuleSegmentBase + 0x1000 * (i + 1); }
    static uint32_t rom_of(uint32_t v) { return kRuleSegmentRom + (v - kRuleSegmentBase); }
    // Slot s of record r of table i as the ROM holds it.
    static int16_t table_value(uint32_t i, uint32_t r, uint32_t s) { return static_cast<int16_t>(1000 * i + 9 * r + s + 1); }

    std::vector<Piece> rom() const {
        std::vector<Piece> out;
        std::vector<uint8_t> table;
        for (const Node& n : nodes) {
            std::vector<uint8_t> node(RuleNode::kSize, 0);
            node[0] = static_cast<uint8_t>(static_cast<uint16_t>(n.key) >> 8);
            node[1] = static_cast<uint8_t>(n.key);
            node[10] = n.follow_up;
            table.insert(table.end(), node.begin(), node.end());
        }
        out.push_back({rom_of(kRuleNodeTable), table});
        const uint32_t count = node_count.value_or(static_cast<uint32_t>(nodes.size()));
        const uint32_t size = node_table_size.value_or(static_cast<uint32_t>(table.size()));
        out.push_back({rom_of(kRuleHeaderNodeTableSize), be32({size, count})});
        out.push_back({rom_of(kRuleHeaderStamp), {stamp.begin(), stamp.end()}});
        for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
            std::vector<uint8_t> bytes;
            for (uint32_t r = 0; r < tables[i].count && r < 200; ++r) {
                for (uint32_t s = 0; s < ReactionKeySet::kSlots; ++s) {
                    const auto v = static_cast<uint16_t>(table_value(i, r, s));
                    bytes.push_back(static_cast<uint8_t>(v >> 8));
                    bytes.push_back(static_cast<uint8_t>(v));
                }
            }
            out.push_back({rom_of(table_source(i)), bytes});
        }
        return out;
    }
    std::vector<Piece> ram() const {
        std::vector<uint32_t> counts, sources, words;
        for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
            counts.push_back(tables[i].count);
            sources.push_back(table_source(i));
            words.push_back(tables[i].pointer_word);
        }
        std::vector<uint8_t> list = completion_flags;
        list.push_back(kCompletionListEnd);
        return {{CharacterTableCounts, be32(counts)}, {CharacterTableSources, be32(sources)},
                {CharacterTablePointers, be32(words)}, {CompletionFlagList, list}};
    }

    static std::vector<uint8_t> be32(const std::vector<uint32_t>& words) {
        std::vector<uint8_t> out;
        for (uint32_t w : words) {
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(w >> shift));
        }
        return out;
    }
};

}  // namespace game::testing

#endif

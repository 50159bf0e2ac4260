// A small rule data segment for tests and harness ROMs: the header, the node table, the eleven
// character tables and the game data naming them, and the completion flag list.
#ifndef GAME_TESTING_RULE_DATA_H
#define GAME_TESTING_RULE_DATA_H

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/rules/event_flags.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_records.h"

namespace game::testing {

struct RuleData {
    // A reaction node; beyond its key and follow-up kind it leads nowhere and does nothing
    // unless a test says so.
    struct Node {
        int16_t key;
        uint8_t follow_up;
        int16_t action = -2;
        int16_t chain = -1;
        uint8_t walk = 255;
        int16_t result = 0;
        int16_t params = -1;
        int16_t next = -1;
        int16_t records = -1;
    };
    // An entry of the three entry lists (predicate 0: always true, first-true lists only).
    struct Entry {
        uint32_t predicate;
        uint16_t value;
    };
    struct ResultClass {
        int16_t params = -1, action = -2, next = -1, records = -1;
    };
    struct Change {
        uint8_t index;  // bit 7: more
        int16_t delta;
    };
    struct Record {
        uint32_t table_word;
        uint8_t row;
        uint32_t predicate;
        int16_t id;
        uint8_t operation;  // bit 7: more
    };
    struct Table {
        uint32_t count;           // records in the ROM
        uint32_t pointer_word;    // where the game data says the block goes
    };
    struct Piece {
        uint32_t addr;  // ROM offset or guest address
        std::vector<uint8_t> bytes;
        std::string what = {};  // the region, for the overlap check's message
    };

    // The default nodes run the quiet action, so a body that acts on them goes on at once; the
    // last is the node the walk takes for a key without one.
    std::vector<Node> nodes = {{3, 0, kQuietAction},  {7, 1, kQuietAction},  {12, 2, kQuietAction},
                               {40, 3, kQuietAction}, {41, 0, kQuietAction}, {kAbsentKeyNode, 0, kQuietAction}};
    // Steps of action scripts in step bank 0 (an action's steps from its own index on): the
    // command word and the message id. By default the quiet action: one sound step of sound 0,
    // which plays nothing and ends the action, whatever sprites the ROM has.
    struct Step {
        uint16_t command;
        int16_t message;
    };
    std::vector<std::pair<uint16_t, std::vector<Step>>> actions = {{kQuietAction, {{0x2000, -1}}}};
    std::optional<uint32_t> node_count;       // the header's count, when not the nodes'
    std::optional<uint32_t> node_table_size;  // the header's size, when not the nodes'
    // A node table longer than the room, as a segment with more nodes than kNodeRoom must be
    // laid: over the header, whose words then replace the bytes of the nodes under them. Only
    // for tests of the loader's limits; such keyed records are not the nodes' own.
    bool nodes_over_header = false;
    std::array<uint8_t, 4> stamp = {0x52, 0x44, 0x01, 0x07};
    std::array<Table, kCharacterTableCount> tables = default_tables();
    std::vector<uint8_t> completion_flags = {1, 2, 3, 4, 5};
    // The rule engine's records, each list from index 0 of its table.
    std::vector<Entry> walk_entries, first_true, action_chain;
    std::vector<ResultClass> results;  // in 8-byte units: node result r is results[r..r+2]
    std::vector<Change> changes;
    std::vector<Record> records;
    std::vector<int16_t> random_reactions;  // up to 135
    // Message blocks of bank 0 (ids from 0) and bank 1 (ids from 10000): each block its strings.
    std::vector<std::vector<std::string>> messages0, messages1;

    static constexpr int16_t kQuietAction = 1;
    static constexpr uint32_t kStepBank0 = 0x809EB978u;
    // Virtual addresses of the engine's tables.
    static constexpr uint32_t kBank0Data = 0x809B4200u, kBank0Table = 0x809D07B0u, kBank1Data = 0x809D3920u,
                              kBank1Table = 0x809D45E0u, kRecords = 0x809D546Cu, kChanges = 0x809DBB4Cu,
                              kFirstTrue = 0x809E55E0u, kResults = 0x809E7530u, kChain = 0x809EA6E8u,
                              kWalk = 0x809EB550u, kRandom = 0x809EB868u;
    // Bank 0's text starts past the character tables' ROM copies.
    static constexpr uint32_t kBank0TextStart = 0x10000;
    // The nodes the segment has room for: the header follows the node table at its fixed place,
    // so a longer table would lay its nodes over the header and the lists after it.
    static constexpr uint32_t kNodeRoom = (kRuleHeaderNodeTableSize - kRuleNodeTable) / RuleNode::kSize;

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
            std::vector<uint8_t> node;
            for (int16_t v : {n.key, n.action, n.chain}) put16(node, static_cast<uint16_t>(v));
            node.push_back(n.walk);
            node.push_back(0);
            put16(node, static_cast<uint16_t>(n.result));
            node.push_back(n.follow_up);
            node.push_back(0);
            for (int16_t v : {n.params, n.next, n.records}) put16(node, static_cast<uint16_t>(v));
            table.insert(table.end(), node.begin(), node.end());
        }
        auto entries = [&](uint32_t v, const std::vector<Entry>& list, const char* what) {
            std::vector<uint8_t> bytes;
            for (const Entry& e : list) {
                put32(bytes, e.predicate);
                put16(bytes, e.value);
                put16(bytes, 0);
            }
            if (!bytes.empty()) out.push_back({rom_of(v), bytes, what});
        };
        entries(kWalk, walk_entries, "the walk entries");
        entries(kFirstTrue, first_true, "the first-true entries");
        entries(kChain, action_chain, "the action chain");
        std::vector<uint8_t> bytes;
        for (const ResultClass& r : results) {
            for (int16_t v : {r.params, r.action, r.next, r.records}) put16(bytes, static_cast<uint16_t>(v));
        }
        if (!bytes.empty()) out.push_back({rom_of(kResults), bytes, "the result classes"});
        bytes.clear();
        for (const Change& c : changes) {
            bytes.push_back(c.index);
            bytes.push_back(0);
            put16(bytes, static_cast<uint16_t>(c.delta));
        }
        if (!bytes.empty()) out.push_back({rom_of(kChanges), bytes, "the changes"});
        bytes.clear();
        for (const Record& r : records) {
            put32(bytes, r.table_word);
            bytes.insert(bytes.end(), {r.row, 0, 0, 0});
            put32(bytes, r.predicate);
            put16(bytes, static_cast<uint16_t>(r.id));
            bytes.push_back(r.operation);
            bytes.push_back(0);
        }
        if (!bytes.empty()) out.push_back({rom_of(kRecords), bytes, "the rule records"});
        bytes.clear();
        for (int16_t v : random_reactions) put16(bytes, static_cast<uint16_t>(v));
        if (!bytes.empty()) out.push_back({rom_of(kRandom), bytes, "the random reactions"});
        auto bank = [&](uint32_t data, uint32_t table_v, uint32_t start, const std::vector<std::vector<std::string>>& blocks, const std::string& name) {
            if (blocks.empty()) return;
            std::vector<uint8_t> text, offsets;
            uint32_t at = start;
            for (const auto& block : blocks) {
                put32(offsets, at);
                for (const std::string& str : block) {
                    text.insert(text.end(), str.begin(), str.end());
                    text.push_back(0);
                }
                text.push_back(1);
                // Blocks start at even offsets: the cartridge copies from even ROM addresses.
                if (text.size() % 2 != 0) text.push_back(0);
                at = start + static_cast<uint32_t>(text.size());
            }
            put32(offsets, at);
            out.push_back({rom_of(data + start), text, name + "'s texts"});
            out.push_back({rom_of(table_v), offsets, name + "'s block table"});
        };
        for (const auto& [action, steps] : actions) {
            bytes.clear();
            for (const Step& st : steps) {
                put16(bytes, st.command);
                put16(bytes, static_cast<uint16_t>(st.message));
            }
            if (!bytes.empty()) out.push_back({rom_of(kStepBank0 + 4u * action), bytes, "action " + std::to_string(action) + "'s steps"});
        }
        bank(kBank0Data, kBank0Table, kBank0TextStart, messages0, "message bank 0");
        bank(kBank1Data, kBank1Table, 0, messages1, "message bank 1");
        out.push_back({rom_of(kRuleNodeTable), table, "the node table"});
        const uint32_t count = node_count.value_or(static_cast<uint32_t>(nodes.size()));
        const uint32_t size = node_table_size.value_or(static_cast<uint32_t>(table.size()));
        out.push_back({rom_of(kRuleHeaderNodeTableSize), be32({size, count}), "the header"});
        out.push_back({rom_of(kRuleHeaderStamp), {stamp.begin(), stamp.end()}, "the stamp"});
        for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
            std::vector<uint8_t> bytes;
            for (uint32_t r = 0; r < tables[i].count && r < 200; ++r) {
                for (uint32_t s = 0; s < ReactionKeySet::kSlots; ++s) {
                    const auto v = static_cast<uint16_t>(table_value(i, r, s));
                    bytes.push_back(static_cast<uint8_t>(v >> 8));
                    bytes.push_back(static_cast<uint8_t>(v));
                }
            }
            out.push_back({rom_of(table_source(i)), bytes, "character table " + std::to_string(i)});
        }
        refuse_overlaps(out);
        return out;
    }
    // Pieces written over each other would hand the game bytes of two regions at once: such
    // data is a mistake of the test that built it, never something to load.
    void refuse_overlaps(const std::vector<Piece>& pieces) const {
        auto header = [](const Piece& p) { return p.what == "the header" || p.what == "the stamp"; };
        for (size_t a = 0; a < pieces.size(); ++a) {
            for (size_t b = a + 1; b < pieces.size(); ++b) {
                if (nodes_over_header && pieces[a].what == "the node table" && header(pieces[b])) continue;
                const uint64_t a0 = pieces[a].addr, a1 = a0 + pieces[a].bytes.size();
                const uint64_t b0 = pieces[b].addr, b1 = b0 + pieces[b].bytes.size();
                if (a0 < b1 && b0 < a1) {
                    throw std::logic_error("test rule data: " + pieces[a].what + " overlaps " + pieces[b].what +
                                           " (at most " + std::to_string(kNodeRoom) + " nodes fit before the header)");
                }
            }
        }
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
        return {{CharacterTableCounts, be32(counts), "the table counts"}, {CharacterTableSources, be32(sources), "the table sources"},
                {CharacterTablePointers, be32(words), "the pointer words"}, {CompletionFlagList, list, "the completion list"}};
    }

    static void put16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    static void put32(std::vector<uint8_t>& out, uint32_t v) {
        put16(out, static_cast<uint16_t>(v >> 16));
        put16(out, static_cast<uint16_t>(v));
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

// The rule data segment of the ROM, its header words, the run-time records built from it (the
// keyed records and the reaction key tables) and the searches of the keyed-record table.
#ifndef GAME_RULES_RULE_RECORDS_H
#define GAME_RULES_RULE_RECORDS_H

#include <cstdint>

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The segment: virtual base and its place in the ROM.
inline constexpr uint32_t kRuleSegmentRom = 0x6A69E0u;
inline constexpr GuestAddr kRuleSegmentBase = 0x809B4200u;
inline constexpr GuestAddr kRuleNodeTable = 0x809DF1C4u;
inline constexpr GuestAddr kRuleHeaderNodeTableSize = 0x809E55D4u, kRuleHeaderNodeCount = 0x809E55D8u,
                           kRuleHeaderStamp = 0x809E55DCu;

// The header as copied at initialisation.
inline constexpr Global<uint32_t> KeyedRecordCount{0x80180658};
inline constexpr Global<uint32_t> RuleNodeTableSize{0x80180660};
inline constexpr GlobalArray<uint8_t, 4> RuleDataStamp{0x80180668};
// Where each header word lands before it is copied.
inline constexpr GuestAddr RuleHeaderWordBuffer = 0x801705B0u;

struct RuleNode {
    static constexpr uint32_t kSize = 18;
    static constexpr Field<int16_t> key{0};
    static constexpr Field<uint8_t> follow_up{10};
};
static_assert(fits<RuleNode>(RuleNode::follow_up));

struct KeyedRecord {
    static constexpr uint32_t kSize = 6;
    static constexpr Field<int16_t> key{0};
    static constexpr Field<uint8_t> last_class{2};
    static constexpr Field<uint8_t> act_count{3};
    static constexpr Field<uint8_t> follow_up{4};
};
static_assert(fits<KeyedRecord>(KeyedRecord::follow_up));
inline constexpr Global<uint32_t> KeyedRecordTable{0x80180650};
inline constexpr uint8_t kNoClassYet = 3;
inline constexpr uint8_t kMaxActCount = 15;

// Nine s16 reaction keys; slots 4-7 serve parameters 24-27 as top parameter.
struct ReactionKeySet {
    static constexpr uint32_t kSize = 18;
    static constexpr uint32_t kSlots = 9;
};

// The eleven character tables: each pointer word with the record count the save image holds.
struct CharacterTableWord {
    GuestAddr pointer_word;
    uint32_t saved_records;
};
inline constexpr uint32_t kCharacterTableCount = 11;
// In the order the save image packs them.
inline constexpr CharacterTableWord kCharacterTableWords[kCharacterTableCount] = {
    {0x80160468, 17}, {0x80160470, 4},  {0x80160478, 47}, {0x80160488, 2}, {0x801604A4, 3}, {0x801705A8, 8},
    {0x80180630, 46}, {0x80180634, 23}, {0x80160480, 20}, {0x80180638, 3}, {0x8018063C, 3}};
// Game data naming each table: record count, virtual address, pointer word.
inline constexpr GuestAddr CharacterTableCounts = 0x800DDAECu, CharacterTableSources = 0x800DDB18u,
                           CharacterTablePointers = 0x800DDAC0u;

// Working copies of the current node (18 bytes) and result (24 bytes).
inline constexpr Global<uint32_t> RuleNodeBuffer{0x80180640};
inline constexpr Global<uint32_t> RuleResultBuffer{0x80180644};

// The ROM address of a virtual address of the segment.
uint32_t rule_rom_address(uint8_t* rdram, recomp_context* ctx, GuestAddr v);
// Copies `size` bytes of the segment at virtual `v` to guest `dst` by cartridge DMA.
void copy_rule_data(uint8_t* rdram, recomp_context* ctx, GuestAddr v, GuestAddr dst, uint32_t size);

}  // namespace game

extern "C" {
void func_80061348(uint8_t* rdram, recomp_context* ctx);  // lastClass of key a0, or -1
void func_80061488(uint8_t* rdram, recomp_context* ctx);  // actCount of key a0, or -1
void func_800615C8(uint8_t* rdram, recomp_context* ctx);  // followUp of key a0, or -1
void func_80061708(uint8_t* rdram, recomp_context* ctx);  // address of key a0's record, or 0
void func_80061840(uint8_t* rdram, recomp_context* ctx);  // index of key a0's record, or -1
void func_80061030(uint8_t* rdram, recomp_context* ctx);  // count an act on the current node
void func_800611EC(uint8_t* rdram, recomp_context* ctx);  // record class a0 on the current node
}

#endif

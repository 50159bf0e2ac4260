// The rule engine: the reaction key chosen for a situation, the walk from a key through the
// reaction nodes into the working copies, acting on a node (its guarded action run on a
// coroutine, then its follow-ups), the random reaction of a class, the follow-ups themselves
// (parameter changes, action records, the first-true list), and the small services beside them.
#ifndef GAME_RULES_RULE_ENGINE_H
#define GAME_RULES_RULE_ENGINE_H

#include "game/kit/guest.h"
#include "recomp.h"

namespace game {

// The segment's tables the engine reads (virtual addresses).
inline constexpr GuestAddr kMessageBank0Data = 0x809B4200u, kMessageBank0Table = 0x809D07B0u;
inline constexpr GuestAddr kMessageBank1Data = 0x809D3920u, kMessageBank1Table = 0x809D45E0u;
inline constexpr GuestAddr kActionRecords = 0x809D546Cu;
inline constexpr GuestAddr kParamChanges = 0x809DBB4Cu;
inline constexpr GuestAddr kFirstTrueList = 0x809E55E0u;
inline constexpr GuestAddr kRuleResults = 0x809E7530u;
inline constexpr GuestAddr kActionChain = 0x809EA6E8u;
inline constexpr GuestAddr kNodeWalkEntries = 0x809EB550u;
inline constexpr GuestAddr kRandomReactionTable = 0x809EB868u;
inline constexpr uint32_t kRandomReactionBytes = 270;

struct RuleEntry {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<uint32_t> predicate{0};
    static constexpr Field<uint16_t> value{4};  // bit 15: more; or the whole s16: the next key
};
static_assert(fits<RuleEntry>(RuleEntry::value));
inline constexpr uint16_t kEntryMore = 0x8000;

// The node's fields beyond its key and follow-up kind (RuleNode, game/rules/rule_records.h).
struct RuleNodeCopy {
    static constexpr uint32_t kSize = 18;
    static constexpr Field<int16_t> key{0};
    static constexpr Field<int16_t> default_action{2};
    static constexpr Field<int16_t> action_chain{4};
    static constexpr Field<uint8_t> walk_entry{6};
    static constexpr Field<int16_t> result{8};
    static constexpr Field<uint8_t> follow_up{10};
    static constexpr Field<int16_t> param_changes{12};
    static constexpr Field<int16_t> next_keys{14};
    static constexpr Field<int16_t> action_records{16};
};
static_assert(fits<RuleNodeCopy>(RuleNodeCopy::action_records));
inline constexpr uint8_t kFinalNode = 255;

struct RuleResultClass {
    static constexpr uint32_t kSize = 8;
    static constexpr Field<int16_t> param_changes{0};
    static constexpr Field<int16_t> action{2};
    static constexpr Field<int16_t> next_keys{4};
    static constexpr Field<int16_t> action_records{6};
};
static_assert(fits<RuleResultClass>(RuleResultClass::action_records));
inline constexpr uint32_t kRuleResultSize = 3 * RuleResultClass::kSize;
inline constexpr int16_t kNoAction = -2;

struct ParamChange {
    static constexpr uint32_t kSize = 4;
    static constexpr Field<uint8_t> index{0};  // bit 7: more
    static constexpr Field<int16_t> delta{2};
};
static_assert(fits<ParamChange>(ParamChange::delta));

struct ActionRecord {
    static constexpr uint32_t kSize = 16;
    static constexpr Field<uint32_t> table_word{0};
    static constexpr Field<uint8_t> row{4};
    static constexpr Field<uint32_t> predicate{8};
    static constexpr Field<int16_t> id{12};
    static constexpr Field<uint8_t> operation{14};  // bit 7: more
};
static_assert(fits<ActionRecord>(ActionRecord::operation));
inline constexpr uint8_t kRecordMore = 0x80;

inline constexpr int16_t kAbsentKeyNode = 4999, kEmptySetNode = 4998;
inline constexpr int32_t kTopThreshold = 700;
inline constexpr uint32_t kCounterParam = 34;
inline constexpr uint32_t kParamCount = 42;

// The behaviour work block.
inline constexpr Global<int16_t> BehaviourWorkCount{0x80180CE0};
inline constexpr Global<uint32_t> BehaviourWorkBlock{0x80180CEC};
inline constexpr uint32_t kBehaviourWorkBytes = 200;

inline constexpr Global<int32_t> SceneSelection{0x80181358};
inline constexpr GuestAddr ResultClassCodes = 0x800DDB50u;  // five words, game data

}  // namespace game

extern "C" {
void func_80061990(uint8_t* rdram, recomp_context* ctx);  // walk from a key into two buffers
void func_80060440(uint8_t* rdram, recomp_context* ctx);  // choose a reaction key and walk it
void func_8006081C(uint8_t* rdram, recomp_context* ctx);  // act on a node
void func_80060ACC(uint8_t* rdram, recomp_context* ctx);  // the random reaction of a class
void func_80060E9C(uint8_t* rdram, recomp_context* ctx);  // the first true entry's value
void func_80061B38(uint8_t* rdram, recomp_context* ctx);  // a run of parameter changes
void func_80061FFC(uint8_t* rdram, recomp_context* ctx);  // a run of action records
void func_800620A8(uint8_t* rdram, recomp_context* ctx);  // apply one action record
void func_8006261C(uint8_t* rdram, recomp_context* ctx);  // store an s16 unless the place is 0
void func_80060E24(uint8_t* rdram, recomp_context* ctx);  // the reaction class of an actor kind
void func_80060A04(uint8_t* rdram, recomp_context* ctx);  // the class, passed through
void func_80060FB4(uint8_t* rdram, recomp_context* ctx);  // a class record of the result copy
void func_80061D20(uint8_t* rdram, recomp_context* ctx);  // top parameter at 500
void func_80061E14(uint8_t* rdram, recomp_context* ctx);  // top parameter at 700
void func_80061F08(uint8_t* rdram, recomp_context* ctx);  // top parameter at 900
void func_80062678(uint8_t* rdram, recomp_context* ctx);  // show a message of the rule data
void func_80062640(uint8_t* rdram, recomp_context* ctx);  // the behaviour work block
}

#endif

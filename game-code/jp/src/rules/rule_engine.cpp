/*
 * Turns a key into a rule node and carries out what the node and its results ask for. The walk
 * copies the node it stops at, and that node's result records, from the rule tables into guest
 * buffers, so a walk must have filled them before the reaction functions read them. func_80060440
 * chooses the key to walk from, func_8006081C acts on a node, and func_80060ACC acts on one class
 * of the result buffer. Both of these run an action, then change character parameters, apply
 * action records and look up the next key, in that order. Conditions are guest functions named by
 * address in the tables.
 */
#include "game/rules/rule_engine.h"

#include <set>

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_threads.h"
#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/kit/heap.h"
#include "game/kit/log.h"
#include "game/kit/lookup.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"
#include "game/behaviour/area_routines.h"
#include "game/standins.h"
#include "game/system/frame_timing.h"
#include "game/system/mathutil.h"
#include "game/system/string_block.h"
#include "game/world/message_window.h"

using namespace game;

namespace {

using Node = View<RuleNodeCopy>;
using Entry = View<RuleEntry>;

// A walk that starts at 1613 uses 1614 instead while kMenuStateBit is set in the menu mode flags.
constexpr int16_t kMenuWindowKey = 1613, kMenuWindowKeyOpen = 1614;
constexpr int16_t kMenuStateBit = 0x10;
// Added to the scene selection to form a key: selection 3 gives key 4003.
constexpr int16_t kSceneKeyBase = 4000;
constexpr int16_t kParamCap = 999;
// Parameters 28 and 29 hold the upper limits of parameters 0 and 1; the other parameters stop at
// kParamCap.
constexpr uint32_t kCapParamA = 28, kCapParamB = 29;
constexpr uint32_t kRandomLow = 22, kRandomHigh = 23;
// These parameters compete in top_parameter. The winner's distance from kTopFirst also picks a
// rank slot in a key set and a group in the random reaction table.
constexpr uint32_t kTopFirst = 24, kTopLast = 27;
// Message ids below this use the first bank. The rest use the second, less the split, so 10025 is
// block 25 there.
constexpr int32_t kMessageBankSplit = 10000;
// A key set starts with four general slots, 0 to 3. The slots from 4 on are addressed one by one,
// by rank or by record operation.
constexpr uint32_t kGeneralSlots = 4, kRankSlot = 4;
// Every run of records lies inside its table of the segment: a run that would pass its table's
// end (a more bit on every record of damaged rule data) stops there.
constexpr uint32_t kActionChainEntries = (kNodeWalkEntries - kActionChain) / RuleEntry::kSize;
// The distance to the start of the following table, divided by the record size, gives the count,
// so it depends on the order of the tables in the segment.
constexpr uint32_t kFirstTrueEntries = (kRuleResults - kFirstTrueList) / RuleEntry::kSize;
constexpr uint32_t kParamChangeRecords = (kRuleNodeTable - kParamChanges) / ParamChange::kSize;
constexpr uint32_t kActionRecordCount = (kParamChanges - kActionRecords) / ActionRecord::kSize;

// Parameters are signed 16-bit values, so parameter 24 lies 48 bytes into the record. The result
// refers to guest memory: assigning to it changes the character.
Ref<int16_t> param(uint8_t* rdram, uint32_t k) { return Ref<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * k); }

// Predicates come from ROM data: one that names no translated function reads false, reported
// once for its address.
bool predicate_true(uint8_t* rdram, recomp_context* ctx, GuestAddr predicate) {
    recomp_func_t* f = find_function(predicate);
    if (f == nullptr) {
        // Kept for the whole run of the program, because the same bad address may be tested again
        // and again.
        static std::set<GuestAddr> reported;
        if (reported.insert(predicate).second) warn("rule data: predicate 0x%08X names no function; read as false", predicate);
        return false;
    }
    // A predicate gets no arguments, and a nonzero result of any kind counts as true.
    return call(f, rdram, ctx) != 0;
}

// Gives the index of the largest of parameters 24 to 27, or 0 when none reaches the threshold.
// Zero is free to mean none because the indices start at 24. With threshold 700 and values 510,
// 720, 720 and 90 the result is 25.
int32_t top_parameter(uint8_t* rdram, int32_t threshold) {
    bool reached = false;
    for (uint32_t k = kTopFirst; k <= kTopLast; ++k) reached = reached || param(rdram, k) >= threshold;
    if (!reached) return 0;
    uint32_t best = kTopFirst;
    for (uint32_t k = kTopFirst + 1; k <= kTopLast; ++k) {
        // The strict comparison leaves a tie with the lower index.
        if (param(rdram, best) < param(rdram, k)) best = k;
    }
    return static_cast<int32_t>(best);
}

// A negative result means that the key has no node, which the walk relies on to fall back.
int32_t key_index(uint8_t* rdram, recomp_context* ctx, int16_t key) { return call(func_80061840, rdram, ctx, {int32_t{key}}); }

// A node that leads nowhere and does nothing: for a walk with no node to stop at.
void empty_node(uint8_t* rdram, GuestAddr node, GuestAddr result) {
    const Node n(rdram, node);
    n[RuleNodeCopy::key] = kAbsentKeyNode;
    n[RuleNodeCopy::default_action] = kNoAction;
    // The code that follows these indices skips on -1; zero would not do, since it names the first
    // record of a table.
    for (Field<int16_t> f : {RuleNodeCopy::action_chain, RuleNodeCopy::param_changes, RuleNodeCopy::next_keys, RuleNodeCopy::action_records}) {
        n[f] = int16_t{-1};
    }
    n[RuleNodeCopy::walk_entry] = kFinalNode;
    // With no follow-up, func_8006081C returns 0 straight after its action.
    n[RuleNodeCopy::follow_up] = uint8_t{0};
    n[RuleNodeCopy::result] = int16_t{0};
    // The result classes are blanked too, because func_80060ACC reads them from the buffer without
    // looking at the node.
    for (uint32_t c = 0; c < 3; ++c) {
        const View<RuleResultClass> r(rdram, result + RuleResultClass::kSize * c);
        r[RuleResultClass::param_changes] = int16_t{-1};
        r[RuleResultClass::action] = kNoAction;
        r[RuleResultClass::next_keys] = int16_t{-1};
        r[RuleResultClass::action_records] = int16_t{-1};
    }
}

// Follows nodes from the key until one holds, leaving that node in node and its result records in
// result. The absent-key and menu substitutions apply to the starting key only, not to keys
// reached on the way.
void walk(uint8_t* rdram, recomp_context* ctx, int16_t key, GuestAddr node, GuestAddr result) {
    if (call(func_80061348, rdram, ctx, {int32_t{key}}) == -1) {
        key = kAbsentKeyNode;
    } else if (key == kMenuWindowKey && (MenuModeFlags(rdram) & kMenuStateBit) != 0) {
        key = kMenuWindowKeyOpen;
    }
    // The entry is copied to guest stack space because copy_rule_data writes to a guest address.
    StackFrame local(ctx, RuleEntry::kSize);
    const Entry entry(rdram, local.addr(0));
    // Entries that move on while their conditions are false can form a cycle; a walk longer
    // than the table is one, and stops at the node it has reached.
    const uint32_t longest = KeyedRecordCount(rdram) + 1;
    for (uint32_t visited = 0;; ++visited) {
        int32_t index = key_index(rdram, ctx, key);
        if (index < 0) {
            // A key without a node is replaced by the absent-key node; only when that is missing
            // as well does the walk give up with an empty node.
            index = key_index(rdram, ctx, kAbsentKeyNode);
            if (index < 0) {
                warn("rule walk: key %d and key %d have no node; nothing to act on", key, kAbsentKeyNode);
                return empty_node(rdram, node, result);
            }
        }
        // The node is copied before the stop tests, so whichever test ends the loop, the buffer
        // holds the node reached.
        copy_rule_data(rdram, ctx, kRuleNodeTable + RuleNode::kSize * static_cast<uint32_t>(index), node, RuleNode::kSize);
        const uint8_t n = Node(rdram, node)[RuleNodeCopy::walk_entry];
        copy_rule_data(rdram, ctx, kNodeWalkEntries + RuleEntry::kSize * n, entry.addr(), RuleEntry::kSize);
        if (n == kFinalNode) break;
        const auto next = static_cast<int16_t>(entry[RuleEntry::value].get());
        if (next == 0) break;
        // A true condition means stay on this node; a false one moves on to the key in the entry.
        if (predicate_true(rdram, ctx, entry[RuleEntry::predicate])) break;
        if (visited >= longest) {
            warn("rule walk: the entries from key %d form a cycle; stopped there", Node(rdram, node)[RuleNodeCopy::key].get());
            break;
        }
        key = next;
    }
    const int16_t r = Node(rdram, node)[RuleNodeCopy::result];
    // The index counts single class records, while the copy takes kRuleResultSize bytes from
    // there. It is done once, after the loop, so the results belong to the final node.
    copy_rule_data(rdram, ctx, kRuleResults + RuleResultClass::kSize * static_cast<uint32_t>(static_cast<int32_t>(r)), result, kRuleResultSize);
}

// Callers here use bank 0 for an action number taken from a record, and bank 1 for one drawn from
// the random reaction table.
void run_action(uint8_t* rdram, recomp_context* ctx, int16_t action, uint32_t bank, uint32_t listening, GuestAddr actor) {
    call(func_8004BA04, rdram, ctx, {int32_t{action}, bank, listening, actor});
}

// These three helpers take the index of the first record in a run. A negative index makes the
// change and record helpers do nothing, and next_key return 0.
int32_t next_key(uint8_t* rdram, recomp_context* ctx, int16_t first) { return call(func_80060E9C, rdram, ctx, {int32_t{first}}); }
void change_params(uint8_t* rdram, recomp_context* ctx, int16_t first) { call(func_80061B38, rdram, ctx, {int32_t{first}}); }
void apply_records(uint8_t* rdram, recomp_context* ctx, int16_t first) { call(func_80061FFC, rdram, ctx, {int32_t{first}}); }

// The records allocated for a character table's pointer word (as the tables' load sizes
// them), or 0 when the word is none of the eleven.
uint32_t allocated_records(uint8_t* rdram, GuestAddr word) {
    const CharacterTableWord* known = nullptr;
    for (const CharacterTableWord& t : kCharacterTableWords) {
        if (t.pointer_word == word) known = &t;
    }
    if (known == nullptr) return 0;
    uint32_t loaded = 0;
    // Looks for the count given when the table was loaded. If the word is not among the pointers,
    // loaded stays 0 and the saved count below is used.
    for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
        if (load<uint32_t>(rdram, CharacterTablePointers + 4 * i) == word) loaded = load<uint32_t>(rdram, CharacterTableCounts + 4 * i);
    }
    return loaded > known->saved_records ? loaded : known->saved_records;
}

// The reaction key set an action record names, 0 for none; nullopt when the record's table or
// row lies outside the tables (mods' ROMs feed them), which makes the record do nothing.
bool record_target(uint8_t* rdram, const View<ActionRecord>& rec, GuestAddr& target) {
    // Set before any return, so the caller can test target whatever the outcome.
    target = 0;
    const GuestAddr word = rec[ActionRecord::table_word];
    // A record without a table is still valid: the event flag operations need no key set.
    if (word == 0) return true;
    const uint32_t row = rec[ActionRecord::row];
    const uint32_t records = allocated_records(rdram, word);
    if (records == 0) {
        warn("action record: 0x%08X is not a character table's pointer word; record ignored", word);
        return false;
    }
    // Rows count from zero, so a table of 8 records accepts rows 0 to 7.
    if (row >= records) {
        warn("action record: row %u of table 0x%08X is past its %u records; record ignored", row, word, records);
        return false;
    }
    const GuestAddr table = load<uint32_t>(rdram, word);
    // A table with no address yet counts as no set. The record still runs, but its key operations
    // change nothing.
    if (table == 0) return true;
    target = table + ReactionKeySet::kSize * row;
    return true;
}

Ref<int16_t> key_slot(uint8_t* rdram, GuestAddr set, uint32_t s) { return Ref<int16_t>(rdram, set + 2 * s); }

// Puts an id in the general slots. An id already there changes nothing, and one that finds all
// four slots taken is dropped.
void add_key(uint8_t* rdram, recomp_context* ctx, GuestAddr set, int16_t id) {
    for (uint32_t s = 0; s < kGeneralSlots; ++s) {
        if (key_slot(rdram, set, s) == id) return;
    }
    // For an id that gets -1 here, the id replaces the whole general group instead of joining it.
    // The rank slots are left alone.
    if (call(func_800615C8, rdram, ctx, {int32_t{id}}) == -1) {
        key_slot(rdram, set, 0) = id;
        for (uint32_t s = 1; s < kGeneralSlots; ++s) key_slot(rdram, set, s) = int16_t{0};
        return;
    }
    for (uint32_t s = 0; s < kGeneralSlots; ++s) {
        if (key_slot(rdram, set, s) == 0) {
            key_slot(rdram, set, s) = id;
            return;
        }
    }
}

}  // namespace

extern "C" {

void func_80061990(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr node = a1(ctx);
    walk(rdram, ctx, static_cast<int16_t>(a0(ctx)), node, a2(ctx));
    // The node address was read before the walk, because the calls inside it reuse the registers.
    set_v0_u(ctx, node);
}

// Chooses a key for a set, walks from it and returns it. The order is the scene key in area 10, 7,
// then a key of 1 or more from func_8005A144, then the rank slot, then a general slot. A nonzero
// second argument skips the rank slot.
void func_80060440(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr set = a0(ctx);
    const int32_t rank = a1(ctx) == 0 ? top_parameter(rdram, kTopThreshold) : 0;
    auto walk_key = [&](int16_t key) {
        call(func_80061990, rdram, ctx, {int32_t{key}, RuleNodeBuffer(rdram).get(), RuleResultBuffer(rdram).get()});
    };
    int16_t key = 0;
    if (CurrentAreaId.is(rdram, 10, 7)) {
        key = static_cast<int16_t>(SceneSelection(rdram) + kSceneKeyBase);
    } else {
        key = static_cast<int16_t>(call(func_8005A144, rdram, ctx, {set}));
        if (key < 1) {
            key = 0;
            if (rank >= static_cast<int32_t>(kTopFirst) && rank <= static_cast<int32_t>(kTopLast)) {
                // Rank 25 reads slot 4 + 25 - 24 = 5. A zero there falls through to the general
                // slots.
                key = key_slot(rdram, set, kRankSlot + static_cast<uint32_t>(rank) - kTopFirst);
            }
            if (key == 0) {
                int16_t collected[kGeneralSlots] = {};
                uint32_t count = 0;
                for (uint32_t s = 0; s < kGeneralSlots; ++s) {
                    // Packs the filled slots together so that the pick below cannot land on an
                    // empty one.
                    if (key_slot(rdram, set, s) != 0) collected[count++] = key_slot(rdram, set, s);
                }
                if (count == 0) {
                    // The empty set still gets a walk, so the buffers do not keep the node of an
                    // earlier key.
                    walk_key(kEmptySetNode);
                    return set_v0(ctx, 0);
                }
                // With three keys and frame counter 100, 100 % 3 = 1 picks the second.
                key = collected[FrameCounter(rdram) % count];
            }
        }
    }
    walk_key(key);
    // This is the key the walk started from; the node buffer may hold a different one if the walk
    // moved on.
    set_v0(ctx, key);
}

// Runs the node's action for the actor, then its follow-up if it has one. Returns the next key, or
// 0 when there is none or the follow-up is skipped.
void func_8006081C(uint8_t* rdram, recomp_context* ctx) {
    const Node node(rdram, a0(ctx));
    const GuestAddr actor = a1(ctx);
    if (actor == CharacterObject(rdram)) call(func_80061030, rdram, ctx);
    int16_t action = node[RuleNodeCopy::default_action];
    const int16_t first = node[RuleNodeCopy::action_chain];
    if (first != -1) {
        StackFrame local(ctx, RuleEntry::kSize);
        const Entry entry(rdram, local.addr(0));
        for (uint32_t i = static_cast<uint16_t>(first), n = 0; n < kActionChainEntries; ++i, ++n) {
            copy_rule_data(rdram, ctx, kActionChain + RuleEntry::kSize * i, entry.addr(), RuleEntry::kSize);
            const uint16_t value = entry[RuleEntry::value];
            // The first entry with a true condition replaces the default action. The kEntryMore
            // bit only says that another entry follows, so it is masked off the action number.
            if (predicate_true(rdram, ctx, entry[RuleEntry::predicate])) {
                action = static_cast<int16_t>(value & ~kEntryMore);
                break;
            }
            if ((value & kEntryMore) == 0) break;
        }
    }
    run_action(rdram, ctx, action, 0, 0, actor);
    // Read after run_action, so that an action it has just started counts as acting and holds back
    // the follow-up.
    const bool acting = (View<BehaviourActor>(rdram, actor)[BehaviourActor::flags] & actor_flag::kActing) != 0;
    if (node[RuleNodeCopy::follow_up] == 0 || acting) return set_v0(ctx, 0);
    change_params(rdram, ctx, node[RuleNodeCopy::param_changes]);
    apply_records(rdram, ctx, node[RuleNodeCopy::action_records]);
    set_v0(ctx, next_key(rdram, ctx, node[RuleNodeCopy::next_keys]));
}

// Acts on one result class of the last walk. The rank is taken before the parameter changes below,
// so they cannot affect the reaction chosen in this call.
void func_80060ACC(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t cls = a0(ctx);
    const GuestAddr actor = a1(ctx);
    const View<RuleResultClass> r(rdram, RuleResultBuffer(rdram) + RuleResultClass::kSize * cls);
    const GuestAddr block = heap_alloc(rdram, ctx, kRandomReactionBytes);
    const int32_t rank = top_parameter(rdram, kTopThreshold);
    call(func_800611EC, rdram, ctx, {call(func_80060A04, rdram, ctx, {cls})});
    uint32_t group = 0;
    // Group 0 is for no rank; each ranked parameter then has two groups, split at 800. Rank 25 at
    // 820 gives 2 * 1 + 1 + 1 = 4.
    if (rank != 0) group = 2 * static_cast<uint32_t>(rank - static_cast<int32_t>(kTopFirst)) + 1 + (param(rdram, static_cast<uint32_t>(rank)) >= 800 ? 1 : 0);
    const int16_t action = r[RuleResultClass::action];
    if (action != kNoAction) {
        if (block != 0) copy_rule_data(rdram, ctx, kRandomReactionTable, block, kRandomReactionBytes);
        if (action >= 0) {
            run_action(rdram, ctx, action, 0, 1, actor);
        } else {
            // Parameter 23 is tested before parameter 22, so a high value there wins whatever the
            // other holds. Entry 1 is not chosen by these tests.
            uint32_t entry = 0;
            if (param(rdram, kRandomHigh) >= 900) {
                entry = 4;
            } else if (param(rdram, kRandomHigh) >= 700) {
                entry = 3;
            } else if (param(rdram, kRandomLow) >= 700) {
                entry = 2;
            }
            // Each group has 15 two-byte entries, five per class. Group 4, class 1, entry 3 lies
            // at 2 * (60 + 5 + 3) = 136.
            const uint32_t at = 2 * (15 * group + 5 * cls + entry);
            int16_t chosen = 0;
            if (block != 0) {
                chosen = load<int16_t>(rdram, block + at);
            } else {
                // No heap for the table's copy: the one entry straight from the segment.
                StackFrame local(ctx, 8);
                copy_rule_data(rdram, ctx, kRandomReactionTable + at, local.addr(0), 2);
                chosen = load<int16_t>(rdram, local.addr(0));
            }
            run_action(rdram, ctx, chosen, 1, 1, actor);
        }
    }
    // Done even when the class has no action. The changes come before next_key so that its
    // conditions see the new values.
    change_params(rdram, ctx, r[RuleResultClass::param_changes]);
    apply_records(rdram, ctx, r[RuleResultClass::action_records]);
    heap_release(rdram, ctx, block);
    set_v0(ctx, next_key(rdram, ctx, r[RuleResultClass::next_keys]));
}

// Returns the value of the first entry in a run whose condition holds, without its more bit, or 0
// if none does. A zero predicate always holds, so such an entry serves as the default.
void func_80060E9C(uint8_t* rdram, recomp_context* ctx) {
    const auto first = static_cast<int16_t>(a0(ctx));
    if (first < 0) return set_v0(ctx, 0);
    StackFrame local(ctx, RuleEntry::kSize);
    const Entry entry(rdram, local.addr(0));
    for (uint32_t i = static_cast<uint32_t>(first), n = 0; n < kFirstTrueEntries; ++i, ++n) {
        copy_rule_data(rdram, ctx, kFirstTrueList + RuleEntry::kSize * i, entry.addr(), RuleEntry::kSize);
        const uint16_t value = entry[RuleEntry::value];
        const GuestAddr predicate = entry[RuleEntry::predicate];
        if (predicate == 0 || predicate_true(rdram, ctx, predicate)) return set_v0(ctx, value & ~kEntryMore);
        if ((value & kEntryMore) == 0) break;
    }
    set_v0(ctx, 0);
}

// Applies a run of parameter changes. The low seven bits of the head byte name the parameter and
// the top bit says that another record follows: 0x98 is parameter 24 with more to come.
void func_80061B38(uint8_t* rdram, recomp_context* ctx) {
    const auto first = static_cast<int16_t>(a0(ctx));
    if (first < 0) return;
    StackFrame local(ctx, 8);
    const View<ParamChange> change(rdram, local.addr(0));
    for (uint32_t i = static_cast<uint32_t>(first), n = 0; n < kParamChangeRecords; ++i, ++n) {
        copy_rule_data(rdram, ctx, kParamChanges + ParamChange::kSize * i, change.addr(), ParamChange::kSize);
        const uint8_t head = change[ParamChange::index];
        const uint32_t p = head & 0x7Fu;
        const int16_t d = change[ParamChange::delta];
        if (p == kCounterParam) {
            // The counter is not changed here: the delta is added to a pending amount, with no
            // limit applied.
            CounterPending(rdram) += int32_t{d};
        } else if (p >= kParamCount) {
            // The parameter record ends at 42 parameters.
            warn("parameter change %u: parameter %u is past the parameter record; change ignored", i, p);
        } else {
            const int16_t limit = p == 0 ? param(rdram, kCapParamA).get() : p == 1 ? param(rdram, kCapParamB).get() : kParamCap;
            const Ref<int16_t> value = param(rdram, p);
            // The sum is stored first and then brought into range: at a limit of 999, 995 + 10
            // becomes 999, and 5 - 8 becomes 0.
            value += d;
            if (value >= limit) {
                value = limit;
            } else if (value < 0) {
                value = int16_t{0};
            }
        }
        if ((head & 0x80u) == 0) return;
    }
}

// Hands over one record at a time, so the condition of a later record sees what earlier ones
// changed.
void func_80061FFC(uint8_t* rdram, recomp_context* ctx) {
    const auto first = static_cast<int16_t>(a0(ctx));
    if (first < 0) return;
    StackFrame local(ctx, ActionRecord::kSize);
    for (uint32_t i = static_cast<uint32_t>(first), n = 0; n < kActionRecordCount; ++i, ++n) {
        copy_rule_data(rdram, ctx, kActionRecords + ActionRecord::kSize * i, local.addr(0), ActionRecord::kSize);
        if (call(func_800620A8, rdram, ctx, {local.addr(0)}) == 0) return;
    }
}

// Carries out one action record. The more bit is returned even when the record is skipped, because
// func_80061FFC ends its run on 0 and would lose the records behind it.
void func_800620A8(uint8_t* rdram, recomp_context* ctx) {
    const View<ActionRecord> rec(rdram, a0(ctx));
    const uint8_t op_byte = rec[ActionRecord::operation];
    const int32_t more = (op_byte & kRecordMore) != 0 ? kRecordMore : 0;
    GuestAddr target = 0;
    if (!record_target(rdram, rec, target)) return set_v0(ctx, more);
    const int16_t id = rec[ActionRecord::id];
    if (id == 0) return set_v0(ctx, more);
    const GuestAddr predicate = rec[ActionRecord::predicate];
    if (predicate != 0 && !predicate_true(rdram, ctx, predicate)) return set_v0(ctx, more);
    const uint32_t op = op_byte & 0x7Fu;
    switch (op) {
        case 0:
        case 1:
        case 2:
            // The general slots need a set: without one these change nothing.
            if (target == 0) break;
            if (op == 0) {
                add_key(rdram, ctx, target, id);
            } else if (op == 1) {
                // Operation 1 clears only the first general slot that holds the id.
                for (uint32_t s = 0; s < kGeneralSlots; ++s) {
                    if (key_slot(rdram, target, s) == id) {
                        key_slot(rdram, target, s) = int16_t{0};
                        break;
                    }
                }
            } else {
                // Operation 2 keeps the id and clears the other general slots. An id that is not
                // in the set therefore empties all four.
                for (uint32_t s = 0; s < kGeneralSlots; ++s) {
                    if (key_slot(rdram, target, s) != id) key_slot(rdram, target, s) = int16_t{0};
                }
            }
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            // Operations 3 to 7 overwrite slots 4 to 8: operation 5 writes slot 6, 12 bytes into
            // the set. Without a set the address is 0, which func_8006261C ignores.
            call(func_8006261C, rdram, ctx, {target == 0 ? 0u : target + 2 * (kRankSlot + op - 3), int32_t{id}, 0u});
            break;
        case 8:
            // Setting a flag also updates the completion percentage and may raise a milestone
            // flag, unless the flag is itself a milestone.
            call(func_8005F0DC, rdram, ctx, {int32_t{id}});
            break;
        case 9:
            call(func_8005F268, rdram, ctx, {int32_t{id}});
            break;
        default:
            break;
    }
    set_v0(ctx, more);
}

void func_8006261C(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr place = a0(ctx);
    if (place != 0) store<int16_t>(rdram, place, static_cast<int16_t>(a1(ctx)));
}

void func_80060E24(uint8_t*, recomp_context* ctx) {
    const auto kind = static_cast<int32_t>(a0(ctx));
    // Kinds 1 and 2 give class 0, kinds 3 and 4 give class 1, and everything else, zero and
    // negative values included, gives class 2.
    set_v0(ctx, kind == 1 || kind == 2 ? 0 : kind == 3 || kind == 4 ? 1 : 2);
}

// The draw only advances the game's random sequence; the class stays the one given.
void func_80060A04(uint8_t* rdram, recomp_context* ctx) {
    const auto cls = static_cast<int32_t>(a0(ctx));
    const int16_t high = param(rdram, kRandomHigh);
    // Skipping this call would shift every later number drawn from the same sequence.
    if (cls != 2 && high >= 700 && high <= 899) call(guRandom, rdram, ctx);
    set_v0(ctx, cls);
}

void func_80060FB4(uint8_t* rdram, recomp_context* ctx) {
    // The subtraction is unsigned, so 0 wraps to a huge value and, like anything above 5, uses the
    // last code.
    uint32_t i = a0(ctx) - 1;
    if (i > 4) i = 4;
    const uint32_t cls = load<uint32_t>(rdram, ResultClassCodes + 4 * i);
    set_v0_u(ctx, RuleResultBuffer(rdram) + RuleResultClass::kSize * cls);
}

// The same search at three thresholds; each returns a parameter index from 24 to 27, or 0.
void func_80061D20(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, top_parameter(rdram, 500)); }
void func_80061E14(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, top_parameter(rdram, 700)); }
void func_80061F08(uint8_t* rdram, recomp_context* ctx) { set_v0(ctx, top_parameter(rdram, 900)); }

void func_80062678(uint8_t* rdram, recomp_context* ctx) {
    const auto id = static_cast<int16_t>(a0(ctx));
    if (id < 0) {
        warn("rule message %d: no such message", id);
        return;
    }
    const bool first_bank = id < kMessageBankSplit;
    const uint32_t block = first_bank ? static_cast<uint32_t>(id) : static_cast<uint32_t>(id - kMessageBankSplit);
    StackFrame local(ctx, 8);
    // Cleared first, so a zero left after the call shows that no block was loaded.
    store<uint32_t>(rdram, local.addr(0), 0u);
    const auto source = static_cast<uint32_t>(call(
        func_80096B38, rdram, ctx,
        {kRuleSegmentRom, kRuleSegmentBase, first_bank ? kMessageBank0Table : kMessageBank1Table,
         first_bank ? kMessageBank0Data : kMessageBank1Data, local.addr(0), block}));
    const GuestAddr copy = load<uint32_t>(rdram, local.addr(0));
    if (copy == 0) {
        warn("rule message %d: its block could not be loaded", id);
        return;
    }
    // func_80031874 runs only on a result of -2, and before the message is handed over.
    if (call(func_80031AC8, rdram, ctx) == -2) call(func_80031874, rdram, ctx);
    call(func_80096C6C, rdram, ctx, {source, copy});
}

// Allocated by the character's area set-up, which cannot go on without it.
void func_80062640(uint8_t* rdram, recomp_context* ctx) {
    // The count restarts together with the new block, so it does not carry over entries from an
    // earlier area.
    BehaviourWorkCount(rdram) = int16_t{0};
    const GuestAddr block = heap_alloc(rdram, ctx, kBehaviourWorkBytes);
    if (block == 0) fatal("area set-up: the game heap has no room for the behaviour work block (%u bytes)", kBehaviourWorkBytes);
    BehaviourWorkBlock(rdram) = block;
}

}  // extern "C"

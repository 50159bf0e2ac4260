/*
 * Answers with one key record out of several tables, writing its address, table and index through
 * three guest pointers and a flag to v0. The main routine tries one-shot requests first, then the
 * pending record, the targeted object, the current place and extreme parameter values, and ends
 * with an idle pick taken from seven pairs of parameters. A separate check, func_80055148, watches
 * the period clock and raises the request bit that the main routine later consumes. Two more
 * routines draw an id at random, weighted by the rank of its value.
 */
#include "game/behaviour/key_choice.h"

#include "game/behaviour/area_routines.h"
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/destinations.h"
#include "game/kit/call.h"
#include "game/kit/mips_math.h"
#include "game/loops/event_scene.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/rule_engine.h"
#include "game/system/frame_timing.h"
#include "game/world/world_objects.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;

// kMilestoneClears is kClassRequest and kClassByAnswer together (0x2000 | 0x4000), so a milestone
// answer also drops both class requests.
constexpr uint64_t kIdleRequest = 0x20000, kClassRequest = 0x2000, kClassByAnswer = 0x4000, kMilestoneClears = 0x6000;
constexpr uint64_t kPeriodDue = 0x40000000, kRested = 0x20000000;
constexpr uint32_t kParamSecond = 2, kParamVariantSwitch = 23, kParamPeriod = 30, kParamClock = 31, kParamComplete = 39;
// Each winner takes two halfwords, so a full list is 7 * 4 = 28 bytes; a caller of func_80055CC4
// or func_80055870 must own that much guest memory.
constexpr uint32_t kPairRows = 7, kPairRowBytes = 16, kWinnerBytes = 4, kWinnerListBytes = kPairRows * kWinnerBytes;
constexpr uint8_t kPadActiveBit = 0x2;
constexpr uint16_t kMilestoneFadesBit = 0x4000;

Actor character(uint8_t* rdram) { return Actor(rdram, CharacterObject(rdram)); }
// A live reference into guest memory: assigning through it changes the parameter itself, as
// func_80057960 and func_80055148 do.
Ref<int16_t> param(uint8_t* rdram, uint32_t k) { return {rdram, CharacterParamsPointer(rdram) + 2 * k}; }
int16_t param_at(uint8_t* rdram, int32_t index) { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * static_cast<uint32_t>(index)); }

struct Choice {
    GuestAddr table;
    uint32_t index;
    // Goes to v0 unchanged, apart from the record.
    int32_t forced;
};

// The three words the answer goes to, taken before any call changes the argument registers.
struct Outs {
    GuestAddr record, table, index;
};

// A null table gives a null record, while the table and index words are still written. Otherwise
// index 2 gives the address table + 2 * kKeySetBytes.
void answer(uint8_t* rdram, recomp_context* ctx, const Outs& out, const Choice& c) {
    store<uint32_t>(rdram, out.record, c.table == 0 ? 0u : c.table + kKeySetBytes * c.index);
    store<uint32_t>(rdram, out.table, c.table);
    store<uint32_t>(rdram, out.index, c.index);
    set_v0(ctx, c.forced);
}

// Two rivals for one row: each id is what a pick returns, each index is the position of the
// parameter that gives its value.
struct PairRow {
    int32_t id_a, index_a, id_b, index_b;
};
PairRow pair_row(uint8_t* rdram, uint32_t i) {
    const GuestAddr r = ParamPairTable + kPairRowBytes * i;
    return {load<int32_t>(rdram, r), load<int32_t>(rdram, r + 4), load<int32_t>(rdram, r + 8), load<int32_t>(rdram, r + 12)};
}
bool pair_enabled(uint8_t* rdram, int32_t id) { return load<int32_t>(rdram, PairIdEnabled + 4 * static_cast<uint32_t>(id)) != 0; }

// The winner of each row, ties to A, as {s16 id, s16 value} records.
void fill_winners(uint8_t* rdram, GuestAddr list) {
    for (uint32_t i = 0; i < kPairRows; ++i) {
        const PairRow row = pair_row(rdram, i);
        const int16_t va = param_at(rdram, row.index_a), vb = param_at(rdram, row.index_b);
        const bool b = va < vb;
        store<int16_t>(rdram, list + kWinnerBytes * i, static_cast<int16_t>(b ? row.id_b : row.id_a));
        store<int16_t>(rdram, list + kWinnerBytes * i + 2, b ? vb : va);
    }
}

// Sorts `n` records by value, largest first, weights them by rank and draws one by
// RandomPerMille. A draw that passes the last record (negative values) takes the last one.
int16_t weighted_draw(uint8_t* rdram, GuestAddr list, uint32_t n, GuestAddr weights, uint32_t zero_total_record) {
    // Seven weights are read even for a draw among four records, so each weight table must hold
    // seven words.
    int32_t w[7];
    for (uint32_t i = 0; i < 7; ++i) w[i] = load<int32_t>(rdram, weights + 4 * i);
    // These references point into the caller's list, so the sort and the weighting below rewrite
    // it. The list no longer holds the plain values afterwards.
    auto id = [&](uint32_t j) { return Ref<int16_t>(rdram, list + kWinnerBytes * j); };
    auto value = [&](uint32_t j) { return Ref<int16_t>(rdram, list + kWinnerBytes * j + 2); };
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (uint32_t j = 0; j + 1 < n; ++j) {
            // The strict comparison leaves equal values in their first order, and lets the loop
            // end when there are duplicates.
            if (value(j) < value(j + 1)) {
                const int16_t i0 = id(j), v0 = value(j);
                id(j) = id(j + 1).get();
                value(j) = value(j + 1).get();
                id(j + 1) = i0;
                value(j + 1) = v0;
                swapped = true;
            }
        }
    }
    int32_t total = 0;
    uint32_t rank = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const int16_t v = value(j);
        // Zero values get no weight and use up no rank.
        if (v == 0) continue;
        // The product is cut to 16 bits before the division, so large inputs wrap: 900 with a
        // weight of 40 makes 36000, which becomes -29536 and then -2953.
        const auto product = static_cast<int16_t>(wrap_mul(v, w[rank < 7 ? rank : 6]));
        value(j) = static_cast<int16_t>(product / 10);
        total += value(j);
        // Equal values share a rank: 50, 50, 30 get ranks 0, 0, 1. The comparison needs the saved
        // v, because value(j) already holds the weighted number.
        if (j + 1 < n && value(j + 1) != v) ++rank;
    }
    const int32_t random = RandomPerMille(rdram);
    // Also reached when small products all divide down to 0. One record gets the value 1, so the
    // remainder below is 0 and, with the others at 0, the walk stops at that record. Passing n as
    // zero_total_record asks for a random one of the first four.
    if (total == 0) {
        total = 1;
        value(zero_total_record == n ? static_cast<uint32_t>(rem_s32(random, 4)) : zero_total_record) = int16_t{1};
    }
    // Walks the weighted values until the draw is used up. With 30, 15, 5 the total is 50; a
    // remainder of 37 leaves 7 after the first and -8 after the second, so the second is taken.
    int32_t r = rem_s32(random, total);
    for (uint32_t j = 0; j < n; ++j) {
        r -= value(j);
        if (r < 0) return id(j);
    }
    return id(n - 1);
}

int32_t idle_index(uint8_t* rdram, recomp_context* ctx) {
    const Actor c = character(rdram);
    // The code is stored one too high so that 0 can mean none: 5 gives index 4. Clearing it makes
    // the choice good for a single call.
    if (c[BehaviourActor::behaviour_code] != 0u) {
        const uint32_t i = c[BehaviourActor::behaviour_code] - 1u;
        c[BehaviourActor::behaviour_code] = 0u;
        return static_cast<int32_t>(i);
    }
    StackFrame frame(ctx, kWinnerListBytes);
    const GuestAddr list = frame.addr(0);
    // With no B side at 200 or more, a draw below 300 gives 0 to 3 from the frame counter (a
    // counter of 6 gives 3), and 300 to 349 gives 16. Higher draws go on to the row winners.
    if (call(func_80055E40, rdram, ctx, {list, 200}) == 0) {
        const int32_t random = RandomPerMille(rdram);
        if (random < 300) return static_cast<int32_t>((FrameCounter(rdram) & 7u) >> 1);
        if (random < 350) return 16;
    }
    int32_t index = call(func_80055CC4, rdram, ctx, {list});
    // A winner that is not enabled gives way to an enabled B side of at least 100. If there is
    // none, the call returns 0 and the winner stays.
    if (!pair_enabled(rdram, index)) {
        const int32_t strong = call(func_80055E40, rdram, ctx, {list, 100});
        if (strong != 0) index = strong;
    }
    return index;
}

bool any_key(uint8_t* rdram, GuestAddr record, uint32_t keys) {
    for (uint32_t k = 0; k < keys; ++k)
        if (load<int16_t>(rdram, record + 2 * k) != 0) return true;
    return false;
}

}  // namespace

extern "C" {

void func_80054690(uint8_t* rdram, recomp_context* ctx) {
    const Outs out{a0(ctx), a1(ctx), a2(ctx)};
    // Comes before the flags are looked at, so requests stay set while this area answers with no
    // record and a v0 of 1.
    if (CurrentAreaId.is(rdram, 10, 7)) return answer(rdram, ctx, out, {0, 0, 1});
    const Actor c = character(rdram);
    // Tests and clears in one step, so a request is answered once. Requests lower in the chain
    // keep their bits until a later call reaches them.
    auto take = [&](uint64_t bit) {
        if (!actor_flag_set(c, bit)) return false;
        clear_actor_flags(c, static_cast<uint32_t>(bit));
        return true;
    };
    // An idle request jumps over the whole chain and leaves the other requests waiting.
    if (!take(kIdleRequest)) {
        const auto milestone = static_cast<uint32_t>(call(func_80057960, rdram, ctx));
        if (milestone != 0) {
            clear_actor_flags(c, static_cast<uint32_t>(kMilestoneClears));
            store<uint32_t>(rdram, out.record, milestone);
            store<uint32_t>(rdram, out.table, PendingKeyTable(rdram));
            store<uint32_t>(rdram, out.index, 0u);
            return set_v0(ctx, 1);
        }
        if (take(actor_flag::kClockHeld)) return answer(rdram, ctx, out, {RequestKeyTable(rdram), 0, 0});
        // The index is the period number that func_80055148 keeps in this parameter.
        if (take(kPeriodDue)) return answer(rdram, ctx, out, {PeriodKeyTable(rdram), static_cast<uint32_t>(param(rdram, kParamPeriod).get()), 0});
        if (take(kClassRequest)) return answer(rdram, ctx, out, {ClassKeyTable(rdram), 2, 0});
        if (take(kClassByAnswer)) {
            const int32_t n = call(func_80060E24, rdram, ctx, {uint32_t{c[BehaviourActor::action].get()}});
            return answer(rdram, ctx, out, {ClassKeyTable(rdram), static_cast<uint32_t>(n), 0});
        }
        if (actor_flag_set(c, actor_flag::kWorldObjectTarget)) {
            const int16_t kind = load<int16_t>(rdram, c[BehaviourActor::world_object] + WorldObject::kind.offset);
            uint32_t record = static_cast<uint16_t>(kind);
            // The record number is normally the kind itself. Kinds 5, 16 and 32 change to 43, 45
            // and 44 when the call returns 0; other kinds do not make the call.
            if ((kind == 5 || kind == 16 || kind == 32) && call(func_8005A578, rdram, ctx) == 0) record = kind == 5 ? 43 : kind == 16 ? 45 : 44;
            return answer(rdram, ctx, out, {ObjectKeyTable(rdram), record, 0});
        }
        if (actor_flag_set(c, actor_flag::kAtPlace)) {
            const auto j = static_cast<uint32_t>(call(func_80056C60, rdram, ctx, {c[BehaviourActor::geometry].get()}) & 0xFFFF);
            // j counts halfwords, so the record number is the fourth halfword from position j.
            const auto record = static_cast<uint16_t>(load<int16_t>(rdram, PlaceTable + 6 + 2 * j));
            return answer(rdram, ctx, out, {PlaceKeyTable(rdram), record, 0});
        }
        // The order decides ties: parameter 0 at 60 or less wins over parameter 1 at 60 or less,
        // and both win over parameter 2 at 900 or more.
        if (param(rdram, 0) < 61) return answer(rdram, ctx, out, {ConditionKeyTable(rdram), 0, 0});
        if (param(rdram, 1) < 61) return answer(rdram, ctx, out, {ConditionKeyTable(rdram), 1, 0});
        if (param(rdram, kParamSecond) > 899) return answer(rdram, ctx, out, {ConditionKeyTable(rdram), 2, 0});
        const int32_t top = call(func_80061F08, rdram, ctx);
        // The records start at id 24, so an answer of 26 gives record 2. The v0 of 1 sets this
        // apart from the other parameter answers.
        if (top != 0) return answer(rdram, ctx, out, {TopParameterKeyTable(rdram), static_cast<uint32_t>(top - 24), 1});
    }
    const int32_t index = idle_index(rdram, ctx);
    answer(rdram, ctx, out, {IdleKeyTable(rdram), static_cast<uint32_t>(index), 0});
}

void func_80055CC4(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = a0(ctx);
    fill_winners(rdram, list);
    // Halving the counter keeps the same row for two counts: 30 and 31 both give 15 % 7, row 1.
    set_v0(ctx, load<int16_t>(rdram, list + kWinnerBytes * ((FrameCounter(rdram) >> 1) % kPairRows)));
}

// Gathers the enabled B sides that reach the threshold and picks one by the frame counter; 0 means
// that no row qualified. The list address in a0 is not read.
void func_80055E40(uint8_t* rdram, recomp_context* ctx) {
    const auto threshold = static_cast<int32_t>(a1(ctx));
    int32_t ids[kPairRows];
    uint32_t n = 0;
    for (uint32_t i = 0; i < kPairRows; ++i) {
        const PairRow row = pair_row(rdram, i);
        const int16_t va = param_at(rdram, row.index_a), vb = param_at(rdram, row.index_b);
        // A tie counts for B here, while fill_winners gives it to A.
        if (va <= vb && pair_enabled(rdram, row.id_b) && vb >= threshold) ids[n++] = row.id_b;
    }
    set_v0(ctx, n == 0 ? 0 : ids[(FrameCounter(rdram) >> 1) % n]);
}

void func_80057960(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr r = PendingKeyTable(rdram);
    const bool home = call(func_8005A578, rdram, ctx) == 1;
    // Leaves the pending keys in place, so they can still be answered once these conditions pass.
    if (!home || CurrentAreaId.a(rdram) == 3 || CharacterLastAction(rdram) >= 3) return set_v0(ctx, 0);
    // With four empty keys, a completion answer of 1 writes its own key into the table and marks
    // it in parameter 39 before returning the record.
    if (!any_key(rdram, r, 4)) {
        if (call(func_8005A7C0, rdram, ctx) != 1) return set_v0(ctx, 0);
        store<int16_t>(rdram, r, kCompletionKey);
        param(rdram, kParamComplete) = int16_t{1};
        return set_v0_u(ctx, r);
    }
    if (load<int16_t>(rdram, r) == kFadingMilestoneKey && (GameStateFlags(rdram) & kMilestoneFadesBit) != 0) {
        // Drops the first key alone; keys 1 to 3 stay and can make the record count as pending on
        // the next call.
        store<int16_t>(rdram, r, 0);
        return set_v0(ctx, 0);
    }
    set_v0_u(ctx, r);
}

// Works in two stages across calls. A change of period sets the waiting bit, and a later call
// turns it into kPeriodDue once the character has been idle long enough. v0 is 1 on the call that
// sets kPeriodDue.
void func_80055148(uint8_t* rdram, recomp_context* ctx) {
    const Actor c = character(rdram);
    if (!actor_flag_set(c, kPeriodWaitingHigh)) {
        if (param(rdram, kParamVariantSwitch) >= 900) return set_v0(ctx, 0);
        if (actor_flag_set(c, kRested)) {
            // Cleared before the key test, so an empty first record uses up the rest event too.
            // With keys present the request is due at once, with no idle wait.
            clear_actor_flags(c, static_cast<uint32_t>(kRested));
            if (!any_key(rdram, PeriodKeyTable(rdram), 9)) return set_v0(ctx, 0);
            set_actor_flags(c, kPeriodDue);
            IdleActivityTimer(rdram) = 0;
            return set_v0(ctx, 1);
        }
        if (call(func_8005A578, rdram, ctx) == 1 && !actor_flag_set(c, actor_flag::kClockHeld)) {
            const Ref<int16_t> clock = param(rdram, kParamClock);
            int32_t h = clock / kPeriodFrames;
            // A clock out of range restarts at period 1, not 0. h was worked out from the old
            // clock, so it must be set again as well.
            if (clock >= kPeriodClockEnd || clock < 0) {
                clock = kPeriodFrames;
                h = 1;
            }
            if (h != param(rdram, kParamPeriod)) {
                // Stored even when the period's record is empty, so one change of period is looked
                // at once and not on each call.
                param(rdram, kParamPeriod) = static_cast<int16_t>(h);
                if (any_key(rdram, PeriodKeyTable(rdram) + kKeySetBytes * static_cast<uint32_t>(h), 9)) set_actor_flags(c, kPeriodWaitingHigh);
            }
        }
        return set_v0(ctx, 0);
    }
    const int32_t idle_for = call(func_8005A768, rdram, ctx) - IdleActivityTimer(rdram);
    if (idle_for > 120 && CharacterLastAction(rdram) == 0 && (CharacterBusyFlags(rdram) & kPadActiveBit) == 0) {
        IdleActivityTimer(rdram) = 0;
        // Masks the field directly, because the clear_actor_flags calls here pass a value cut to
        // 32 bits, which would lose a higher bit.
        c[BehaviourActor::flags] = c[BehaviourActor::flags] & ~kPeriodWaitingHigh;
        set_actor_flags(c, kPeriodDue);
        return set_v0(ctx, 1);
    }
    set_v0(ctx, 0);
}

void func_80055498(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = a0(ctx);
    // Pairs of parameters whose sums compete; the id returned is the row number, 0 to 3. Parameter
    // 7 belongs to no pair.
    static constexpr uint32_t kSums[4][2] = {{3, 4}, {5, 6}, {8, 9}, {10, 11}};
    for (uint32_t j = 0; j < 4; ++j) {
        store<int16_t>(rdram, list + kWinnerBytes * j, static_cast<int16_t>(j));
        store<int16_t>(rdram, list + kWinnerBytes * j + 2, static_cast<int16_t>(param(rdram, kSums[j][0]) + param(rdram, kSums[j][1])));
    }
    // The last argument equals the record count, so a zero total picks one of the four at random.
    set_v0(ctx, weighted_draw(rdram, list, 4, InterestRankWeights, 4));
}

void func_80055870(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr list = a0(ctx);
    fill_winners(rdram, list);
    // On a zero total the first record after sorting wins, which is row 0's winner when all values
    // are equal.
    set_v0(ctx, weighted_draw(rdram, list, kPairRows, PairRankWeights, 0));
}

}  // extern "C"

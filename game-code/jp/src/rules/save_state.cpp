/*
 * Writes the rule state into a save image and reads it back: a counter, a data stamp, event flags,
 * character parameters, character tables and one packed byte per keyed record. Both directions
 * walk the tables through the same helper, so their halfwords land at the same offsets. Restoring
 * returns 1 if the image matches the loaded rule data, and 0 if the stamp, a record's follow-up
 * bits or the record count differ. The parameter and table pointers must be set before either
 * direction runs.
 */
#include "game/rules/save_state.h"

#include <iterator>

#include "game/behaviour/character_state.h"
#include "game/kit/call.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"

namespace game {

namespace {

// One index runs over both arrays, so a table added to one of them needs its entry in the other.
static_assert(std::size(save_state::kTables) == kCharacterTableCount);

// The initialisation gave every table at least the records the image holds and refused more
// keyed records than fit before the first table, so both directions stay inside their blocks.
static_assert(save_state::kKeyedRecords + kMaxKeyedRecords <= save_state::kTables[9]);

// copy gets the address in the live table first and the image offset second; saving reads from the
// first, restoring writes to it.
template <typename Copy>
void each_table_halfword(uint8_t* rdram, Copy copy) {
    for (uint32_t t = 0; t < kCharacterTableCount; ++t) {
        const GuestAddr table = load<uint32_t>(rdram, kCharacterTableWords[t].pointer_word);
        // The size comes from the fixed saved_records and not from a count at run time, so the
        // image layout stays constant.
        const uint32_t halfwords = kCharacterTableWords[t].saved_records * ReactionKeySet::kSize / 2;
        for (uint32_t h = 0; h < halfwords; ++h) copy(table + 2 * h, save_state::kTables[t] + 2 * h);
    }
}

View<KeyedRecord> keyed_record(uint8_t* rdram, uint32_t i) {
    return View<KeyedRecord>(rdram, KeyedRecordTable(rdram) + KeyedRecord::kSize * i);
}

}  // namespace

}  // namespace game

using namespace game;

extern "C" {

void func_8005F410(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr image = a0(ctx);
    store_byte(rdram, image + save_state::kRunBumpCount, RunBumpCount(rdram));
    for (uint32_t i = 0; i < RuleDataStamp.kCount; ++i) store_byte(rdram, image + save_state::kStamp + i, RuleDataStamp(rdram, i));
    for (uint32_t i = 0; i < EventFlags.kCount; ++i) store_byte(rdram, image + save_state::kEventFlags + i, EventFlags(rdram, i));
    const GuestAddr params = CharacterParamsPointer(rdram);
    for (uint32_t k = 0; k < kCharacterParamCount; ++k) {
        store<int16_t>(rdram, image + save_state::kParams + 2 * k, load<int16_t>(rdram, params + 2 * k));
    }
    // Halfwords at odd guest addresses: stored byte by byte, high first.
    each_table_halfword(rdram, [&](GuestAddr from, uint32_t to) {
        // Going through uint16_t keeps the sign out of the shift: -2 is 0xFFFE and is stored as
        // 0xFF, 0xFE.
        const auto v = static_cast<uint16_t>(load<int16_t>(rdram, from));
        store_byte(rdram, image + to, static_cast<uint8_t>(v >> 8));
        store_byte(rdram, image + to + 1, static_cast<uint8_t>(v));
    });
    const uint32_t count = KeyedRecordCount(rdram);
    for (uint32_t i = 0; i < count; ++i) {
        const View<KeyedRecord> r = keyed_record(rdram, i);
        // Bits 0-1 hold last_class, bits 2-5 act_count and bits 6-7 follow_up. Class 2, count 5
        // and follow-up 1 pack to 2 + 20 + 64 = 86.
        const uint8_t packed = static_cast<uint8_t>((r[KeyedRecord::last_class] & 3) | ((r[KeyedRecord::act_count] & 15) << 2) |
                                                    ((r[KeyedRecord::follow_up] & 3) << 6));
        store_byte(rdram, image + save_state::kKeyedRecords + i, packed);
    }
    store<uint32_t>(rdram, image + save_state::kNodeCount, count);
}

void func_8005FC18(uint8_t* rdram, recomp_context* ctx) {
    const GuestAddr image = a0(ctx);
    RunBumpCount(rdram) = load_byte(rdram, image + save_state::kRunBumpCount);
    for (uint32_t i = 0; i < EventFlags.kCount; ++i) EventFlags(rdram, i) = load_byte(rdram, image + save_state::kEventFlags + i);
    const GuestAddr params = CharacterParamsPointer(rdram);
    for (uint32_t k = 0; k < kCharacterParamCount; ++k) {
        store<int16_t>(rdram, params + 2 * k, load<int16_t>(rdram, image + save_state::kParams + 2 * k));
    }
    each_table_halfword(rdram, [&](GuestAddr to, uint32_t from) {
        const auto v = static_cast<uint16_t>((load_byte(rdram, image + from) << 8) | load_byte(rdram, image + from + 1));
        store<int16_t>(rdram, to, static_cast<int16_t>(v));
    });
    // A save made with other rule data: what was restored so far stays, the caller rebuilds.
    for (uint32_t i = 0; i < RuleDataStamp.kCount; ++i) {
        if (load_byte(rdram, image + save_state::kStamp + i) != RuleDataStamp(rdram, i)) return set_v0(ctx, 0);
    }
    const uint32_t count = KeyedRecordCount(rdram);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t b = load_byte(rdram, image + save_state::kKeyedRecords + i);
        const View<KeyedRecord> r = keyed_record(rdram, i);
        // follow_up is compared and not restored, as a check that record i is still the same one.
        // A mismatch stops here with the records before i already overwritten.
        if ((b >> 6) != r[KeyedRecord::follow_up]) return set_v0(ctx, 0);
        r[KeyedRecord::last_class] = static_cast<uint8_t>(b & 3);
        r[KeyedRecord::act_count] = static_cast<uint8_t>((b >> 2) & 15);
    }
    // The count is checked last, so a result of 0 from this line comes after the records have been
    // written.
    set_v0(ctx, load<uint32_t>(rdram, image + save_state::kNodeCount) == count ? 1 : 0);
}

}

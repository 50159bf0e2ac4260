/*
 * Sets up the character's rule tables, parameters and keyed records in the game heap from rule
 * data in ROM. func_8005D150 leads: it reads the header words, has them checked, frees the blocks
 * of an earlier run and then builds the new ones. The check has to pass before any block is freed
 * or allocated, because the later steps take their sizes from the checked counts. func_8005D394
 * stores its table pointers itself, while func_8005D2B0 and func_8005D6BC return their block in v0
 * for the leader to store.
 */
#include "game/behaviour/character_state.h"

#include <cstdio>

#include "game/kit/call.h"
#include "game/kit/log.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/rule_records.h"
#include "game/system/sysmem.h"

namespace game {

namespace {

// Text beyond 159 characters is cut off and still terminated. A format may use fewer than three
// values, as the extra ones are ignored.
std::string format(const char* fmt, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    return text;
}

// Finds the entry that owns a pointer word, or null for an unknown word. The result points into
// kCharacterTableWords, so a caller may subtract the array's start to get an index.
const CharacterTableWord* table_word(GuestAddr pointer_word) {
    for (const CharacterTableWord& t : kCharacterTableWords) {
        if (t.pointer_word == pointer_word) return &t;
    }
    return nullptr;
}

// Each call overwrites the one shared word buffer, so a value has to be taken out before the next
// call.
uint32_t header_word(uint8_t* rdram, recomp_context* ctx, GuestAddr v) {
    copy_rule_data(rdram, ctx, v, RuleHeaderWordBuffer, 4);
    return load<uint32_t>(rdram, RuleHeaderWordBuffer);
}

// Callers use the block without testing it, because a failed allocation ends in fatal here.
GuestAddr alloc(uint8_t* rdram, recomp_context* ctx, recomp_func_t* allocator, uint32_t bytes, const char* what) {
    const GuestAddr block = static_cast<uint32_t>(call(allocator, rdram, ctx, {bytes}));
    if (block == 0) fatal("character state: the game heap has no room for %s (%u bytes)", what, bytes);
    return block;
}

// Zeroing the word after the free makes a repeated call harmless: the second one finds 0 and frees
// nothing.
void free_held(uint8_t* rdram, recomp_context* ctx, GuestAddr pointer_word) {
    const GuestAddr block = load<uint32_t>(rdram, pointer_word);
    if (block != 0) call(func_800BCB10, rdram, ctx, {block});
    store<uint32_t>(rdram, pointer_word, 0);
}

}  // namespace

// ROM data comes from patched ROMs as well: the save image has room for 2,500 keyed records and
// fixed table counts, and the transfers must stay inside their buffers.
std::optional<std::string> check_rule_data(uint8_t* rdram) {
    const uint32_t count = KeyedRecordCount(rdram);
    // This test must precede the size test, since it bounds the count that is multiplied there.
    if (count > kMaxKeyedRecords) {
        return format("rule data header: %u reaction nodes, more than the %u a save holds", count, kMaxKeyedRecords);
    }
    const uint32_t size = RuleNodeTableSize(rdram);
    // func_8005D6BC reads one node per record from a buffer of exactly this size, so a smaller
    // table would send it past the end.
    if (size < RuleNode::kSize * count) {
        return format("rule data header: a node table of %u bytes cannot hold %u nodes", size, count);
    }
    bool named[kCharacterTableCount] = {};
    for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
        const uint32_t n = load<uint32_t>(rdram, CharacterTableCounts + 4 * i);
        const GuestAddr word = load<uint32_t>(rdram, CharacterTablePointers + 4 * i);
        const CharacterTableWord* t = table_word(word);
        if (t == nullptr) return format("character table %u: 0x%08X is not a table's pointer word", i, word);
        const size_t which = static_cast<size_t>(t - kCharacterTableWords);
        // Two tables with the same pointer word would overwrite each other's block address, and
        // the first block could no longer be reached or freed.
        if (named[which]) return format("character table %u: pointer word 0x%08X is named twice", i, word);
        named[which] = true;
        // func_8005D394 computes the byte count in 32 bits. A wrapped product would allocate a
        // small block for a large record count.
        if (n > UINT32_MAX / ReactionKeySet::kSize) return format("character table %u: %u records overflow", i, n);
    }
    return std::nullopt;
}

}  // namespace game

using namespace game;

extern "C" {

// Safe to run again: the old blocks are released before their pointer words are overwritten.
void func_8005D150(uint8_t* rdram, recomp_context* ctx) {
    KeyedRecordCount(rdram) = header_word(rdram, ctx, kRuleHeaderNodeCount);
    RuleNodeTableSize(rdram) = header_word(rdram, ctx, kRuleHeaderNodeTableSize);
    copy_rule_data(rdram, ctx, kRuleHeaderStamp, RuleHeaderWordBuffer, 4);
    // The stamp is taken straight from the shared word buffer, so no other header read may come
    // between the copy and this loop.
    for (uint32_t i = 0; i < RuleDataStamp.kCount; ++i) RuleDataStamp(rdram, i) = load_byte(rdram, RuleHeaderWordBuffer + i);
    if (auto error = check_rule_data(rdram)) fatal("%s", error->c_str());

    // A repeated initialisation (a refused load) frees what the pointer words hold now: the
    // debug stats editor may have replaced the parameter record since.
    free_held(rdram, ctx, CharacterParamsPointer.addr);
    free_held(rdram, ctx, KeyedRecordTable.addr);
    for (const CharacterTableWord& t : kCharacterTableWords) free_held(rdram, ctx, t.pointer_word);

    BehaviourSyncFlag(rdram) = 0;
    call(func_8005D394, rdram, ctx);
    CharacterParamsPointer(rdram) = static_cast<uint32_t>(call(func_8005D2B0, rdram, ctx));
    KeyedRecordTable(rdram) = static_cast<uint32_t>(call(func_8005D6BC, rdram, ctx));
    CharacterResetWord(rdram) = 0;
    // With no character object set, fight_on returns false and func_80058824 returns at once.
    CharacterObject(rdram) = 0;
}

// Loads each character table through a temporary buffer. The table itself stays allocated and its
// address goes into its pointer word; the buffer is freed before the next table starts.
void func_8005D394(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < kCharacterTableCount; ++i) {
        const uint32_t n = load<uint32_t>(rdram, CharacterTableCounts + 4 * i);
        const GuestAddr source = load<uint32_t>(rdram, CharacterTableSources + 4 * i);
        const GuestAddr word = load<uint32_t>(rdram, CharacterTablePointers + 4 * i);
        // The lookup is needed again because the entry also gives the number of records the save
        // image packs for this table.
        const CharacterTableWord* t = table_word(word);
        if (t == nullptr) fatal("character table %u: 0x%08X is not a table's pointer word", i, word);
        // At least the records the save image packs, so packing and unpacking stay inside.
        const uint32_t records = n > t->saved_records ? n : t->saved_records;
        const uint32_t bytes = ReactionKeySet::kSize * n;
        // The table may be larger than its ROM data, so its size comes from records while the
        // buffer's comes from n.
        const GuestAddr table = alloc(rdram, ctx, SysMem_HeapAllocMark, ReactionKeySet::kSize * records, "a character table");
        store<uint32_t>(rdram, word, table);
        const GuestAddr buffer = alloc(rdram, ctx, SysMem_HeapAlloc, bytes, "a character table's transfer buffer");
        if (bytes != 0) copy_rule_data(rdram, ctx, source, buffer, bytes);
        for (uint32_t h = 0; h < bytes / 2; ++h) store<int16_t>(rdram, table + 2 * h, load<int16_t>(rdram, buffer + 2 * h));
        // Clears the records the ROM does not supply. With n at 3 and 5 saved records, three are
        // copied and the last two become zero, so a save packs defined values.
        for (uint32_t h = bytes / 2; h < ReactionKeySet::kSize * records / 2; ++h) store<int16_t>(rdram, table + 2 * h, 0);
        call(SysMem_Free, rdram, ctx, {buffer});
    }
}

// Allocates and fills the parameter record, and resets the placement mode, start motion and two
// other state words. The new address is only returned; the caller has to store it in
// CharacterParamsPointer.
void func_8005D2B0(uint8_t* rdram, recomp_context* ctx) {
    RunBumpCount(rdram) = 0;
    CharacterPlacementMode(rdram) = 0;
    CharacterStartMotion(rdram) = kStartMotion;
    AreaOneEntryLatch(rdram) = 0;
    const GuestAddr params = alloc(rdram, ctx, SysMem_HeapAllocMark, kCharacterParamBytes, "the character parameters");
    // The record is an array of halfwords, so parameter i sits at byte offset 2 * i. All are
    // zeroed first, and the lines below set the ones that start at another value.
    for (uint32_t i = 0; i < kCharacterParamCount; ++i) store<int16_t>(rdram, params + 2 * i, 0);
    store<int16_t>(rdram, params + 2 * kParamDays, 1);
    store<int16_t>(rdram, params + 2 * kParamMotionVariant, 3);
    // Both vitality pairs start full, with the current value equal to its maximum.
    store<int16_t>(rdram, params + 2 * kParamVitalityMaxA, kStartVitality);
    store<int16_t>(rdram, params + 2 * kParamVitalityA, kStartVitality);
    store<int16_t>(rdram, params + 2 * kParamVitalityMaxB, kStartVitality);
    store<int16_t>(rdram, params + 2 * kParamVitalityB, kStartVitality);
    set_v0_u(ctx, params);
}

// Builds one keyed record per rule node, in the same order, so record j belongs to node j. The
// record table stays allocated and is returned, while the node copy is freed.
void func_8005D6BC(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = KeyedRecordCount(rdram);
    const GuestAddr table = alloc(rdram, ctx, SysMem_HeapAllocMark, KeyedRecord::kSize * n, "the keyed records");
    const uint32_t size = RuleNodeTableSize(rdram);
    const GuestAddr nodes = alloc(rdram, ctx, SysMem_HeapAlloc, size, "the rule node table's transfer buffer");
    if (size != 0) copy_rule_data(rdram, ctx, kRuleNodeTable, nodes, size);
    // Only the key and the follow-up come from the ROM node; the last class and the act count are
    // running state and start fresh.
    for (uint32_t j = 0; j < n; ++j) {
        const View<RuleNode> node(rdram, nodes + RuleNode::kSize * j);
        const View<KeyedRecord> record(rdram, table + KeyedRecord::kSize * j);
        record[KeyedRecord::key] = node[RuleNode::key].get();
        record[KeyedRecord::last_class] = kNoClassYet;
        record[KeyedRecord::act_count] = 0;
        record[KeyedRecord::follow_up] = node[RuleNode::follow_up].get();
    }
    call(SysMem_Free, rdram, ctx, {nodes});
    set_v0_u(ctx, table);
}

}

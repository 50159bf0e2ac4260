// Rule segments a patched ROM may carry, through the rule engine's walks, action records and
// parameter changes: every walk ends, and the engine writes only the reaction key tables, the
// parameter record, the counter adjustment word, the event flags with the completion
// percentage and the working copies (besides the guest stack and the cartridge transfers'
// queue, which every call uses).
//   input: a node count byte; per node its key step, walk entry, result index and the starts of
//          its runs; then walk entries, first-true entries, parameter changes and action records
//          (predicates: an index into the rule predicates, or 0); then the calls to make.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "game/behaviour/character_state.h"
#include "game/loops/game_state.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_engine.h"
#include "game/rules/rule_predicates.h"
#include "game/rules/rule_records.h"
#include "game/kit/heap.h"
#include "../game_state/game_state_guest.h"
#include "recomp/guest_memory.h"

namespace {

#define RULE_ENGINE_FUZZ_ADDR(addr, name) addr,
// The list macro expands to one address per predicate, so the table and its count follow the list
// without edits here.
constexpr uint32_t kPredicates[] = {GAME_RULE_PREDICATE_LIST(RULE_ENGINE_FUZZ_ADDR)};
#undef RULE_ENGINE_FUZZ_ADDR
constexpr uint32_t kPredicateCount = sizeof kPredicates / sizeof kPredicates[0];

constexpr uint32_t kRamBase = 0x80000000u, kRamBytes = 0x400000u;
constexpr uint32_t kStackTop = 0x80153CA8u, kStackRoom = 0x4000u;
constexpr uint32_t kSet = 0x80320000u;  // a reaction key set the choice reads

// Gives a null predicate for each pick divisible by four, otherwise an address from the table,
// wrapped to its length. A pick of 8 gives 0, and exhausted input also reads as pick 0.
uint32_t predicate(FuzzedDataProvider& in) {
    const uint16_t pick = in.ConsumeIntegral<uint16_t>();
    return pick % 4 == 0 ? 0u : kPredicates[pick % kPredicateCount];
}

struct Span {
    uint32_t from, bytes;
};

// Copies the whole guest RAM so that two moments can be compared. The check at the end reads index
// i as address kRamBase + i.
std::vector<uint8_t> ram(uint8_t* rdram) {
    std::vector<uint8_t> out(kRamBytes);
    recomp::guest::copy_from_guest(rdram, out.data(), kRamBase, kRamBytes);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameStateGuest g;
    FuzzedDataProvider in(data, size);
    game::testing::RuleData rules;
    const uint32_t nodes = in.ConsumeIntegralInRange<uint32_t>(1, 64);
    rules.nodes.clear();
    // Each later key adds a step of at least 1, so keys rise strictly and never repeat. The
    // highest possible is 50 + 63 * 30 = 1940, well inside int16_t.
    int16_t key = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-50, 50));
    for (uint32_t i = 0; i < nodes; ++i) {
        game::testing::RuleData::Node n{.key = key, .follow_up = in.ConsumeIntegral<uint8_t>()};
        n.walk = in.ConsumeIntegral<uint8_t>();
        // The lists below hold at most 40 entries, so a start from -2 to 40 can be negative,
        // inside its list, or at or past its end.
        n.result = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-2, 40));
        n.params = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-2, 40));
        n.next = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-2, 40));
        n.records = static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-2, 40));
        rules.nodes.push_back(n);
        key = static_cast<int16_t>(key + in.ConsumeIntegralInRange<int>(1, 30));
    }
    auto entries = [&](std::vector<game::testing::RuleData::Entry>& list) {
        const uint32_t n = in.ConsumeIntegralInRange<uint32_t>(0, 40);
        // Braces evaluate left to right, which fixes the order in which the predicate and the
        // value are taken from the input.
        for (uint32_t i = 0; i < n; ++i) list.push_back({predicate(in), in.ConsumeIntegral<uint16_t>()});
    };
    entries(rules.walk_entries);
    entries(rules.first_true);
    entries(rules.action_chain);
    for (uint32_t i = 0, n = in.ConsumeIntegralInRange<uint32_t>(0, 40); i < n; ++i) {
        rules.results.push_back({in.ConsumeIntegral<int16_t>(), in.ConsumeIntegral<int16_t>(), in.ConsumeIntegral<int16_t>(),
                                 in.ConsumeIntegral<int16_t>()});
    }
    for (uint32_t i = 0, n = in.ConsumeIntegralInRange<uint32_t>(0, 40); i < n; ++i) {
        rules.changes.push_back({in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<int16_t>()});
    }
    for (uint32_t i = 0, n = in.ConsumeIntegralInRange<uint32_t>(0, 40); i < n; ++i) {
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        // Low picks name a real character table's pointer word, the others below 200 give 0, and
        // the rest take the word straight from the input, so it can be any 32-bit value.
        const uint32_t word = pick < game::kCharacterTableCount ? game::kCharacterTableWords[pick].pointer_word
                              : pick < 200                      ? 0u
                                                                : in.ConsumeIntegral<uint32_t>();
        rules.records.push_back({word, in.ConsumeIntegral<uint8_t>(), predicate(in), in.ConsumeIntegral<int16_t>(),
                                 in.ConsumeIntegral<uint8_t>()});
    }

    g.use_rule_data(rules);
    g.run(func_8005D150);
    g.run(func_8005F01C);
    // The sizes 18 and 24 appear again in the writable spans; change both places together.
    game::RuleNodeBuffer(g.rdram) = game::heap_alloc(g.rdram, &g.ctx, 18);
    game::RuleResultBuffer(g.rdram) = game::heap_alloc(g.rdram, &g.ctx, 24);
    // Nine halfwords fill the 18 bytes at kSet. The set is only an input to the choice and has no
    // span of its own below.
    for (uint32_t s = 0; s < 9; ++s) game::store<int16_t>(g.rdram, kSet + 2 * s, in.ConsumeIntegral<int16_t>());

    // Built after the set-up calls and allocations because the spans hold the pointers' values at
    // this moment. Each span covers from up to, but not including, from + bytes; the stack's runs
    // from 0x8014FCA8 to 0x80153CA7.
    std::vector<Span> writable = {
        {game::CharacterParamsPointer(g.rdram), game::kCharacterParamBytes},
        {game::CounterPending.addr, 4},
        {game::EventFlags.addr, game::EventFlags.kCount},
        {game::CompletionPercent.addr, 1},
        {game::RuleNodeBuffer(g.rdram), 18},
        {game::RuleResultBuffer(g.rdram), 24},
        {kStackTop - kStackRoom, kStackRoom},
        {game::DmaReplyQueue, 24},
        {0x80187B78u, 64},  // the transfers' queue buffer
        {game::kDmaBounceBuffer, game::kDmaBounceSize},
    };
    for (const game::CharacterTableWord& t : game::kCharacterTableWords) {
        // The span starts where the pointer word points and covers the saved records only; the
        // pointer word itself is not added.
        writable.push_back({game::load<uint32_t>(g.rdram, t.pointer_word), game::ReactionKeySet::kSize * t.saved_records});
    }
    // Taken after the set-up, so that its writes do not count as the engine's.
    const std::vector<uint8_t> before = ram(g.rdram);

    // Each pass uses up at least one byte, so the loop ends with the input. If a single byte is
    // left it goes to arg, and the operation then reads as 0.
    while (in.remaining_bytes() > 0) {
        const auto arg = static_cast<int32_t>(in.ConsumeIntegralInRange<int>(-3, 60));
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
                // arg + 3 lies between 0 and 63 and is wrapped to the node count, which is at
                // least 1, so this call gets a key that exists. With 10 nodes, an arg of 20 gives
                // 23 % 10, node 3.
                g.run(func_80061990, {static_cast<int32_t>(rules.nodes[static_cast<uint32_t>(arg + 3) % nodes].key),
                                      game::RuleNodeBuffer(g.rdram).get(), game::RuleResultBuffer(g.rdram).get()});
                break;
            case 1:
                g.run(func_80060440, {kSet, static_cast<uint32_t>(arg & 1)});
                break;
            case 2:
                // This call and the two below take arg as drawn, from -3 to 60, so they also get
                // negative values and numbers past the end of a short list.
                g.run(func_80061B38, {arg});
                break;
            case 3:
                g.run(func_80061FFC, {arg});
                break;
            default:
                g.run(func_80060E9C, {arg});
                break;
        }
    }

    const std::vector<uint8_t> after = ram(g.rdram);
    // One comparison covers all the calls, so a report names the first changed address outside the
    // spans, not the call that wrote it.
    for (uint32_t i = 0; i < kRamBytes; ++i) {
        if (before[i] == after[i]) continue;
        const uint32_t addr = kRamBase + i;
        bool allowed = false;
        // The first test keeps the unsigned subtraction from wrapping for addresses below the
        // span. In a 4-byte span, offset 3 is allowed and offset 4 is not.
        for (const Span& s : writable) allowed = allowed || (addr >= s.from && addr - s.from < s.bytes);
        if (!allowed) {
            std::fprintf(stderr, "the rule engine wrote 0x%08X, outside what it may write\n", addr);
            // Aborting makes the fuzzer record the input as a crash.
            std::abort();
        }
    }
    return 0;
}

/*
 * Checks the recompiled rule predicates, guest functions that answer 0 or 1 from keyed records,
 * character parameters and event flags. kinds() expands the game's predicate lists into
 * expressions with their addresses and functions, which the first test counts and compares with
 * find_function. The other tests describe a game state as a State, let apply write it into guest
 * memory and run predicates on it: worked cases with known answers, then random states in which
 * the addresses listed under one expression must agree. Since apply replaces the whole state,
 * neither cases nor rounds depend on the one before.
 */
#include <map>
#include <random>
#include <set>
#include <string>

#include "game/kit/lookup.h"
#include "game/rules/rule_predicates.h"
#include "rules/rule_test_support.h"

using namespace game;

namespace {

struct Line {
    std::string expression;
    std::vector<std::pair<uint32_t, recomp_func_t*>> at;
};

// The # operator keeps the expression as it is spelled, so lines are told apart by their text. AT
// appends to the newest line, so a list has to name an expression before its first address; back()
// on an empty vector is undefined.
#define LINE(expression) lines.push_back({#expression, {}});
#define AT(addr, name) lines.back().at.push_back({addr, name});
// The position in the result is the kind: flag, parameter, class, count, compound. The totals in
// the first test are indexed the same way, so the two orders must change together.
std::vector<std::vector<Line>> kinds() {
    std::vector<std::vector<Line>> out;
    std::vector<Line> lines;
    GAME_RULE_FLAG_TESTS(LINE, AT)
    out.push_back(std::move(lines));
    // A moved-from vector has unspecified contents; clear() makes it surely empty before the next
    // kind is collected.
    lines.clear();
    GAME_RULE_PARAMETER_TESTS(LINE, AT)
    out.push_back(std::move(lines));
    lines.clear();
    GAME_RULE_CLASS_TESTS(LINE, AT)
    out.push_back(std::move(lines));
    lines.clear();
    GAME_RULE_COUNT_TESTS(LINE, AT)
    out.push_back(std::move(lines));
    lines.clear();
    GAME_RULE_COMPOUND_TESTS(LINE, AT)
    out.push_back(std::move(lines));
    return out;
}
#undef LINE
#undef AT

constexpr uint32_t kKeyed = 0x80320000u, kParams = 0x80330000u;

// A game state: keyed records (key -> lastClass, actCount), parameters, set flags.
struct State {
    // The map iterates in ascending key order, so the guest table comes out sorted however a case
    // lists its keys: 907, 893, 959, 898 are stored as 893, 898, 907, 959.
    std::map<int16_t, std::pair<uint8_t, uint8_t>> keys = {};
    std::map<uint32_t, int16_t> params = {};
    std::set<int32_t> flags = {};
};

class RulePredicatesTest : public RuleTest {
protected:
    // Flags are numbered from 1, so a State must not hold flag 0: f - 1 would be negative and
    // index far outside the flag bytes. Parameters a State does not mention read as 0.
    void apply(const State& s) {
        KeyedRecordTable(rdram) = kKeyed;
        // Records of an earlier, larger state stay in memory behind the new ones; this count is
        // what ends the table.
        KeyedRecordCount(rdram) = static_cast<uint32_t>(s.keys.size());
        uint32_t j = 0;
        for (const auto& [key, bytes] : s.keys) {
            View<KeyedRecord> r(rdram, kKeyed + KeyedRecord::kSize * j++);
            r[KeyedRecord::key] = key;
            r[KeyedRecord::last_class] = bytes.first;
            r[KeyedRecord::act_count] = bytes.second;
            r[KeyedRecord::follow_up] = 0;
        }
        CharacterParamsPointer(rdram) = kParams;
        for (uint32_t i = 0; i < kCharacterParamCount; ++i) poke<int16_t>(kParams + 2 * i, 0);
        for (const auto& [i, v] : s.params) poke<int16_t>(kParams + 2 * i, v);
        for (uint32_t i = 0; i < EventFlags.kCount; ++i) EventFlags(rdram, i) = 0;
        // Flag 157 gives 156, which is byte 19, bit 4 (0x10). Flags 156 and 158 are bits 3 and 5
        // of the same byte, so the case that sets just those two shows that the predicate tests
        // its own bit.
        for (int32_t f : s.flags) EventFlags(rdram, uint32_t(f - 1) / 8) |= uint8_t(1u << ((f - 1) % 8));
    }
    int32_t ask(uint32_t addr) {
        recomp_func_t* f = find_function(addr);
        EXPECT_NE(f, nullptr) << std::hex << addr;
        // -1 is neither answer a predicate may give, so a missing function also fails the caller's
        // comparison instead of being called through null.
        return f != nullptr ? run(f) : -1;
    }
};

TEST_F(RulePredicatesTest, TheListHoldsEveryPredicateOnce) {
    const auto all = kinds();
    // Each pair is the number of addresses, then the number of expressions, of one kind.
    const std::pair<size_t, size_t> totals[] = {{184, 119}, {383, 106}, {118, 60}, {177, 153}, {308, 146}};
    std::set<uint32_t> addresses;
    std::set<std::string> expressions;
    std::set<recomp_func_t*> functions;
    for (size_t k = 0; k < all.size(); ++k) {
        size_t predicates = 0;
        for (const Line& l : all[k]) {
            predicates += l.at.size();
            expressions.insert(l.expression);
            for (const auto& [addr, f] : l.at) {
                addresses.insert(addr);
                functions.insert(f);
                EXPECT_EQ(find_function(addr), f) << std::hex << addr;
            }
        }
        EXPECT_EQ(predicates, totals[k].first) << k;
        EXPECT_EQ(all[k].size(), totals[k].second) << k;
    }
    // The per-kind totals add up to the same figures (184 + 383 + 118 + 177 + 308 = 1170 and 119 +
    // 106 + 60 + 153 + 146 = 584), so no address, function or expression text occurs twice, even
    // across kinds.
    EXPECT_EQ(addresses.size(), 1170u);
    EXPECT_EQ(expressions.size(), 584u);
    EXPECT_EQ(functions.size(), 1170u);
    EXPECT_EQ(*addresses.begin(), kFirstRulePredicate);
    EXPECT_EQ(*addresses.rbegin(), kLastRulePredicate);
    // Between them, an address without a predicate finds nothing.
    uint32_t unlisted = 0;
    // MIPS instructions are four bytes long and aligned, so a function can start only at these
    // steps.
    for (uint32_t a = kFirstRulePredicate; a <= kLastRulePredicate; a += 4) {
        if (addresses.count(a) != 0) continue;
        ++unlisted;
        ASSERT_EQ(find_function(a), nullptr) << std::hex << a;
    }
    // Without a gap in the range the loop above would have proved nothing.
    EXPECT_GT(unlisted, 0u);
}

TEST_F(RulePredicatesTest, WorkedMembersAndEdgeCases) {
    // In the cases a class of 3 means no class yet, and an absent key equals no class at all: it
    // fails == 0 but passes != 0. That is why the two-key inequality answers 1 on an empty state,
    // and 0 once key 887 has class 0.
    struct Case {
        const char* what;
        uint32_t addr;
        State state;
        int32_t want;
    } cases[] = {
        {"flag(157) set", 0x800627B8, {.flags = {157}}, 1},
        {"flag(157) clear", 0x800627B8, {.flags = {156, 158}}, 0},
        {"!flag(139) clear", 0x80062F4C, {}, 1},
        {"!flag(139) set", 0x80062F4C, {.flags = {139}}, 0},
        {"param[6] > 700 at 700", 0x80062750, {.params = {{6, 700}}}, 0},
        {"param[6] > 700 at 701", 0x80062750, {.params = {{6, 701}}}, 1},
        {"param[6] > 700 negative", 0x80062750, {.params = {{6, -701}}}, 0},
        {"param[16] >= 300 at 300", 0x80065950, {.params = {{16, 300}}}, 1},
        {"param[16] >= 300 at 299", 0x80065950, {.params = {{16, 299}}}, 0},
        {"actCount(1684) > 1 absent", 0x80062C38, {}, 0},
        {"actCount(1684) > 1 at 1", 0x80062C38, {.keys = {{1684, {0, 1}}}}, 0},
        {"actCount(1684) > 1 at 2", 0x80062C38, {.keys = {{1684, {0, 2}}}}, 1},
        {"lastClass(1684) == 0 absent", 0x80062CA8, {.keys = {{1683, {0, 0}}, {1685, {0, 0}}}}, 0},
        {"lastClass(1684) == 0 no class yet", 0x80062CA8, {.keys = {{1684, {3, 0}}}}, 0},
        {"lastClass(1684) == 0", 0x80062CA8, {.keys = {{1684, {0, 0}}}}, 1},
        {"two != 0, both absent", 0x8006A9C0, {}, 1},
        {"two != 0, first 0", 0x8006A9C0, {.keys = {{887, {0, 0}}}}, 0},
        {"two != 0, no class yet", 0x8006A9C0, {.keys = {{887, {3, 0}}, {894, {3, 0}}}}, 1},
        {"chain all hold", 0x800634E4, {.keys = {{999, {1, 0}}, {1000, {2, 0}}, {1511, {0, 1}}}, .params = {{16, 299}}}, 1},
        {"chain last fails", 0x800634E4, {.keys = {{999, {1, 0}}, {1000, {2, 0}}, {1511, {0, 1}}}, .params = {{16, 300}}}, 0},
        {"chain absent key passes != 0", 0x800634E4, {.keys = {{1511, {0, 1}}}}, 1},
        {"chain first fails", 0x800634E4, {.keys = {{1511, {0, 2}}}}, 0},
        {"eight groups, none", 0x800690C8, {.keys = {{907, {1, 0}}, {893, {1, 0}}, {959, {0, 0}}, {898, {0, 0}}}}, 0},
        {"eight groups, third", 0x800690C8, {.keys = {{907, {1, 0}}, {893, {1, 0}}, {959, {1, 0}}}}, 1},
        {"eight groups, last", 0x800690C8, {.keys = {{1885, {1, 0}}, {957, {1, 0}}, {898, {1, 0}}}}, 1},
        {"largest, all absent", 0x8006E188, {}, 0},
        {"largest, single test", 0x8006E188, {.keys = {{322, {0, 0}}}}, 1},
        {"largest, group", 0x8006E188, {.keys = {{319, {0, 0}}, {320, {0, 0}}}}, 1},
        {"982 == 0 || 988 == 1: first", 0x800654F8, {.keys = {{982, {0, 0}}}}, 1},
        {"982 == 0 || 988 == 1: second", 0x800654F8, {.keys = {{982, {2, 0}}, {988, {1, 0}}}}, 1},
        {"982 == 0 || 988 == 1: absent", 0x800654F8, {}, 0},
        {"param[9] groups: below", 0x8006D514, {.keys = {{1819, {1, 0}}, {1820, {1, 0}}}, .params = {{9, 299}}}, 0},
        {"param[9] groups: second", 0x8006D514, {.keys = {{1820, {1, 0}}}, .params = {{9, 300}}}, 1},
        {"344 twice: absent", 0x8006EFF0, {}, 0},
        {"344 twice: 1", 0x8006EFF0, {.keys = {{344, {1, 0}}}}, 1},
        {"344 twice: 3", 0x8006EFF0, {.keys = {{344, {3, 0}}}}, 0},
        {"1110 both bytes: absent", 0x800738C8, {}, 1},
        {"1110 both bytes: 6 and 0", 0x800738C8, {.keys = {{1110, {0, 6}}}}, 0},
        {"1110 both bytes: 6 and 2", 0x800738C8, {.keys = {{1110, {2, 6}}}}, 1},
        {"!flag(95) ||: clear", 0x80073360, {.keys = {{1604, {0, 3}}}}, 1},
        {"!flag(95) ||: set, count 3", 0x80073360, {.keys = {{1604, {0, 3}}}, .flags = {95}}, 0},
        {"!flag(95) ||: set, count 0", 0x80073360, {.keys = {{1604, {0, 0}}}, .flags = {95}}, 1},
    };
    for (const Case& c : cases) {
        apply(c.state);
        ctx->r4 = ctx->r5 = ctx->r6 = ctx->r7 = 0x12345678;  // what the engine leaves there is not read
        // r29 is the MIPS stack pointer; stack space taken during the call must be given back by
        // its end.
        const auto sp_before = ctx->r29;
        EXPECT_EQ(ask(c.addr), c.want) << c.what;
        EXPECT_EQ(ctx->r29, sp_before) << c.what;
    }
    // An empty table: every search finds nothing.
    apply({});
    KeyedRecordCount(rdram) = 0;
    EXPECT_EQ(ask(0x80062CA8), 0);
    EXPECT_EQ(ask(0x8006A9C0), 1);
}

TEST_F(RulePredicatesTest, EveryAddressOfALineAnswersAlikeWithZeroOrOne) {
    const auto all = kinds();
    // A fixed seed with plain remainders gives the same states on every platform; the standard
    // distributions may differ between libraries.
    std::mt19937 rng(46);
    for (int round = 0; round < 100; ++round) {
        State s;
        for (int16_t key = 1; key <= 1885; ++key) {
            if (rng() % 3 != 0) s.keys[key] = {static_cast<uint8_t>(rng() % 4), static_cast<uint8_t>(rng() % 8)};
        }
        // Values on both sides of limits such as 300 and 700, where > and >= part; a uniform
        // 16-bit draw would hardly ever land there.
        const int16_t near[] = {-1, 0, 1, 99, 100, 101, 299, 300, 301, 499, 500, 699, 700, 701, 900, 999, 1000};
        for (uint32_t i = 0; i < kCharacterParamCount; ++i) s.params[i] = near[rng() % std::size(near)];
        for (int32_t f = 1; f <= 208; ++f) {
            if (rng() % 2 != 0) s.flags.insert(f);
        }
        apply(s);
        for (const auto& kind : all) {
            for (const Line& l : kind) {
                // The first address serves as the reference, so a line needs at least one. A line
                // with a single address is run twice and compared with itself.
                const int32_t first = run(l.at[0].second);
                ASSERT_TRUE(first == 0 || first == 1) << l.expression;
                for (const auto& [addr, f] : l.at) ASSERT_EQ(run(f), first) << std::hex << addr << " " << l.expression;
            }
        }
    }
}

}  // namespace

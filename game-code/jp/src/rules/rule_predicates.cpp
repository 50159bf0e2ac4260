#include "game/rules/rule_predicates.h"

#include "game/kit/call.h"
#include "game/loops/status_screen.h"
#include "game/rules/event_flags.h"
#include "game/rules/rule_records.h"

namespace game {

namespace {

// What a predicate reads: flags through the flag test, parameters through the record pointer,
// keyed-record bytes through the searches (-1 for an absent key).
struct RuleReader {
    uint8_t* rdram;
    recomp_context* ctx;
    int32_t flag(int32_t n) const { return call(func_8005F064, rdram, ctx, {n}); }
    int32_t param(uint32_t i) const { return load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * i); }
    int32_t lastClass(int32_t key) const { return call(func_80061348, rdram, ctx, {key}); }
    int32_t actCount(int32_t key) const { return call(func_80061488, rdram, ctx, {key}); }
};

}  // namespace

}  // namespace game

// Each expression gets a namespace of its own whose Rule its addresses' functions evaluate.
#define GAME_RULE_JOIN2(a, b) a##b
#define GAME_RULE_JOIN(a, b) GAME_RULE_JOIN2(a, b)
#define GAME_RULE_DEFINE(expression)                           \
    }                                                          \
    namespace GAME_RULE_JOIN(rule_, __COUNTER__) {             \
    struct Rule : game::RuleReader {                           \
        bool holds() const { return expression; }              \
    };
#define GAME_RULE_AT(addr, name)                                  \
    extern "C" void name(uint8_t* rdram, recomp_context* ctx) {   \
        game::set_v0(ctx, Rule{{rdram, ctx}}.holds() ? 1 : 0);    \
    }

namespace rule_first {
GAME_RULE_PREDICATES(GAME_RULE_DEFINE, GAME_RULE_AT)
}

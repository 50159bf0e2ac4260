// The choice of a fighter's next state: facing, the distance band, a burst once per cycle, a
// counter try once per attack of the other fighter, else the decision table's digit.
#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/behaviour_logic.h"
#include "game/behaviour/character_state.h"
#include "game/behaviour/fight.h"
#include "game/kit/call.h"
#include "game/loops/status_screen.h"

using namespace game;

namespace {

using Actor = View<BehaviourActor>;

constexpr uint32_t kParamSkill = 7;
// Skill below 400 takes the first middle burst list, 400 to 699 the second, 700 and up the third.
constexpr int16_t kSkillMiddle = 400, kSkillHigh = 700;
constexpr float kScreenSide = 100.0f;
constexpr uint32_t kRowLength = 10, kBurstLength = 5;
constexpr int32_t kCharacterSpan = 20, kOpponentSpan = 10, kMiddleSpanExtra = 10;

// What one kind of fighter decides by. From first_row come three rows: near, middle and far. First
// rows are multiples of 4 and side rows have remainder 3, so row % 4 gives the distance band, with
// 3 for a screen side.
struct Kind {
    GuestAddr near_limit, middle_limit;
    uint32_t first_row;
    int32_t side_row;  // -1: the kind keeps its row at a screen side
    GuestAddr near_burst, middle_burst;
};

// Fighters of a set other than 66 share set 72's rows and limits, as they share its bursts and stats.
Kind kind_of(uint8_t* rdram, bool character, int16_t set) {
    if (character) {
        const int16_t skill = load<int16_t>(rdram, CharacterParamsPointer(rdram) + 2 * kParamSkill);
        const uint32_t list = skill < kSkillMiddle ? 0 : skill < kSkillHigh ? 1 : 2;
        // Each burst list has 5 halfwords, so skill 550 starts 10 bytes into the middle bursts.
        return {FightData::kCharacterNear, FightData::kCharacterMiddle, 8, 11, FightData::kCharacterNearBurst,
                FightData::kCharacterMiddleBurst + 2 * kBurstLength * list};
    }
    if (set == kFightSet66) return {FightData::kSet66Near, FightData::kSet66Middle, 0, 3, FightData::kSet66NearBurst, FightData::kSet66MiddleBurst};
    return {FightData::kSet72Near, FightData::kSet72Middle, 4, -1, FightData::kOtherNearBurst, FightData::kOtherMiddleBurst};
}

int16_t entry(uint8_t* rdram, GuestAddr list, uint32_t i) { return load<int16_t>(rdram, list + 2 * i); }

}  // namespace

extern "C" {

// Turns the fighter towards the other and returns its next state. Victory comes before everything
// else, then a counter, then a burst, then the table.
void func_8005B994(uint8_t* rdram, recomp_context* ctx) {
    const Actor f(rdram, a0(ctx));
    const auto n = static_cast<int32_t>(a1(ctx));
    const GuestAddr stats = a2(ctx);
    const bool character = f.addr() == CharacterObject(rdram);
    const Actor o(rdram, character ? OpponentObject(rdram) : CharacterObject(rdram));
    const float fx = f[BehaviourActor::x], ox = o[BehaviourActor::x];
    // The facing is settled first because the screen side test below depends on it. Equal x counts
    // as mirrored.
    if (fx < ox) clear_actor_flags(f, static_cast<uint32_t>(actor_flag::kMirrored));
    else set_actor_flags(f, actor_flag::kMirrored);
    if ((o[Fighter::fight_flags] & fight_flag::kDefeated) != 0) return set_v0(ctx, fight_state::kVictory);
    const float t = ox - fx;
    const float d = t > 0.0f ? t : fx - ox;
    const Kind k = kind_of(rdram, character, f[BehaviourActor::sprite_set]);
    uint32_t row = k.first_row + 2;
    if (static_cast<double>(d) < load<double>(rdram, k.near_limit)) row = k.first_row;
    else if (static_cast<double>(d) < load<double>(rdram, k.middle_limit)) row = k.first_row + 1;
    const bool mirrored = actor_flag_set(f, actor_flag::kMirrored);
    // Applies only beyond the near band, when the fighter stands past 100 units with its back to
    // that side. The side row is band 3, so it rules out both counter and burst.
    if ((row & 3) != 0 && k.side_row >= 0 && ((fx > kScreenSide && mirrored) || (fx < -kScreenSide && !mirrored))) {
        row = static_cast<uint32_t>(k.side_row);
    }
    // One roll serves the whole decision: 347 is compared with the counter limit, gives digit 7
    // for the table and entry 3 for a burst.
    const int32_t roll = RandomPerMille(rdram);
    const auto digit = static_cast<uint32_t>(roll % 10);
    const uint32_t band = row % 4;
    const int32_t their_state = o[Fighter::state];
    if (band <= 1 && their_state >= 4 && their_state <= 6 && (f[Fighter::fight_flags] & fight_flag::kCounterTried) == 0) {
        // Marked before the odds are tested, so a failed try is not repeated until the other
        // fighter changes state.
        f[Fighter::fight_flags] = static_cast<uint16_t>(f[Fighter::fight_flags] | fight_flag::kCounterTried);
        // Half the counter stat is the limit: 600 succeeds on rolls below 300.
        if (roll < load<int16_t>(rdram, stats + 4) / 2) {
            if (!character) return set_v0(ctx, fight_state::kCounter);
            const uint32_t set_row = o[BehaviourActor::sprite_set] == kFightSet66 ? 0 : 1;
            // Set 66 uses entries 4 to 6 and other sets 7 to 9; state 5 of another set reads entry
            // 8.
            return set_v0(ctx, entry(rdram, FightData::kCounterTable, static_cast<uint32_t>(their_state) + 3 * set_row));
        }
    }
    // A higher burst stat shortens the cycle: 920 gives 20, so the character's cycle is 40 frames
    // near and 50 in the middle band. Frames on which no decision is asked for pass their cycle
    // start unused.
    const int32_t q = (1000 - load<int16_t>(rdram, stats + 2)) / 4;
    const int32_t span = character ? kCharacterSpan : kOpponentSpan;
    // Rows have ten entries, so row 9 with digit 7 reads entry 97.
    const int16_t by_table = entry(rdram, FightData::kDecisionTable, kRowLength * row + digit);
    // A cycle of no length (stats past the game's range) takes no burst rather than divide by 0.
    const auto cycle_start = [&](int32_t length) { return length != 0 && n % length == 0; };
    if (band == 0) {
        if (cycle_start(span + q) && their_state != fight_state::kHitReaction && their_state != fight_state::kKnockedDown) {
            return set_v0(ctx, entry(rdram, k.near_burst, digit / 2));
        }
    } else if (band == 1) {
        if (cycle_start(span + q + kMiddleSpanExtra) && their_state != fight_state::kKnockedDown) return set_v0(ctx, entry(rdram, k.middle_burst, digit / 2));
    }
    set_v0(ctx, by_table);
}

}  // extern "C"

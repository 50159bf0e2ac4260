/*
 * The tests stand the character and an opponent in emulated memory, with tables whose values tell
 * which entry was read, and run the fight functions on them. Most call one function at a time:
 * contact sets flags on the fighters, the reaction turns a hit into lost points and a next state,
 * and a separate step makes that state current. The last test runs the character's whole body on
 * its thread. The fighters are linked through their records, and chances are decided by
 * RandomPerMille, which the tests set by hand.
 */
#include <vector>

#include "behaviour/condition_fixture.h"
#include "game/behaviour/fight.h"
#include "game/rules/event_flags.h"

using namespace game;

namespace {

constexpr uint16_t kStand = 31, kAttackMotion = 35, kComboMotion = 39, kDownMotion = kKnockDownMotion;
constexpr uint16_t kOpponentAnim = 1;
constexpr uint16_t kComboBit = 0x2000;
constexpr uint16_t kShort = 64;  // two frames: the opening, the hit reaction, the defeat and the victory

// Boxed motions have one long frame with box set 1, so a test can redefine that set and have both
// fighters use it. The character's 224 and kShort have two plain frames and so end soon, which the
// whole fight needs to move on.
std::vector<ConditionTest::Motion> fight_motions() {
    std::vector<ConditionTest::Motion> ms;
    for (uint16_t id : {kStand, kAttackMotion, kDownMotion, uint16_t{234}}) ms.push_back({id, 0, true});
    for (uint16_t id : {uint16_t{224}, kShort}) ms.push_back({id});
    ms.push_back({kComboMotion, 0, true, 1, kComboBit});
    for (uint16_t set : {uint16_t{66}, uint16_t{72}}) {
        ms.push_back({kOpponentAnim, 0, true, set});
        ms.push_back({224, 0, true, set});
    }
    return ms;
}

// Both fighters start at x 0 with their stats records set and each naming the other, so a test
// changes only what it is about.
class FightTest : public ConditionTest {
protected:
    FightTest() : ConditionTest(fight_motions()) {
        CurrentAreaId.set(rdram, 3, 24);
        opponent = actor(1, kFightSet66, 0.0f, 0.0f);
        OpponentObject(rdram) = opponent.addr();
        for (uint32_t s = 0; s < 14; ++s) {
            // States 0 to 3 stand, 4 to 7 attack, 9 is the knock-down, and 8 and 10 to 13 use the
            // short motion. State 9 is tested first because the later s >= 8 would take it too.
            const uint16_t m = s == 9 ? kDownMotion : s >= 4 && s <= 7 ? kAttackMotion : s >= 8 ? kShort : kStand;
            poke<int16_t>(FightData::kCharacterMotions + 2 * s, static_cast<int16_t>(m));
            poke<int16_t>(FightData::kSet66Animations + 2 * s, static_cast<int16_t>(kOpponentAnim));
            poke<int16_t>(FightData::kSet72Animations + 2 * s, static_cast<int16_t>(kOpponentAnim));
        }
        // Decision table entry [row][digit] = 100 row + digit; bursts 2000 + 10 list + i; counters 3000 + k.
        for (uint32_t r = 0; r < 12; ++r)
            for (uint32_t d = 0; d < 10; ++d) poke<int16_t>(FightData::kDecisionTable + 20 * r + 2 * d, static_cast<int16_t>(100 * r + d));
        // The eight burst lists are written as one run from the first list's address, five entries
        // of 2 bytes each. Entry 1 of list 4 therefore holds 2041.
        for (uint32_t l = 0; l < 8; ++l)
            for (uint32_t i = 0; i < 5; ++i) poke<int16_t>(FightData::kSet66NearBurst + 10 * l + 2 * i, static_cast<int16_t>(2000 + 10 * l + i));
        // The table is indexed by the attacker's state, and the first entry filled is for state 4,
        // at byte 8. State 5 reads 3001.
        for (uint32_t k = 0; k < 6; ++k) poke<int16_t>(FightData::kCounterTable + 8 + 2 * k, static_cast<int16_t>(3000 + k));
        // The values are pairs of a near and a middle limit, the character's first. With 30 and
        // 100, distances of 10, 50 and 150 are near, middle and far.
        const double limits[] = {30.0, 100.0, 40.0, 120.0, 50.0, 130.0};
        for (uint32_t i = 0; i < 6; ++i) poke<double>(FightData::kCharacterNear + 8 * i, limits[i]);
        poke<float>(FightData::kComboKnockSpeed, 0.5f);
        poke<float>(FightData::kComboKnockSlowdown, 0.25f);
        poke<float>(FightData::kLastPointSlowdown, 7.0f);
        // Entry [0] is the hit points, [2] the counter rate, [3] the power used in state 4 and [5]
        // the critical rate.
        stats(CharacterFightStats, {500, 500, 500, 100, 200, 0});
        stats(Set66FightStats, {600, 600, 600, 600, 600, 600});
        stats(OtherFightStats, {999, 900, 1500, 900, 900, 500});
        c()[Fighter::stats] = CharacterFightStats;
        opponent[Fighter::stats] = Set66FightStats;
        c()[Fighter::other] = opponent.addr();
        opponent[Fighter::other] = c().addr();
        // The highest roll makes chances fail unless a test lowers it.
        RandomPerMille(rdram) = 999;
    }
    void stats(GuestAddr at, std::array<int16_t, 6> v) {
        for (uint32_t i = 0; i < 6; ++i) poke<int16_t>(at + 2 * i, v[i]);
    }
    int16_t stat(GuestAddr at, uint32_t i) { return peek<int16_t>(at + 2 * i); }
    uint16_t fflags(const Actor& a) { return a[Fighter::fight_flags]; }
    void present() {
        // This assigns the whole flag word, so flags left from an earlier row, such as mirroring,
        // are gone afterwards.
        for (const Actor& a : {c(), opponent}) a[BehaviourActor::flags] = actor_flag::kPresent | actor_flag::kInUse | actor_flag::kActive;
    }
    void animate(const Actor& a, uint16_t set, uint16_t anim) {
        if (set == kFightCharacterSet) run(func_8004EF90, {int32_t{anim}, 1, 0, 0});
        else run(func_8004F3E8, {a.addr(), int32_t{set}, int32_t{anim}, 1, 0});
    }
    // The other fighter's stats go first, since they give the power of the blow, and the fighter's
    // own second, since they lose the points. The opponent's record is taken to be the one for set
    // 66.
    int32_t react(const Actor& f) {
        const bool ch = f.addr() == c().addr();
        const GuestAddr theirs = ch ? Set66FightStats : CharacterFightStats, mine = ch ? CharacterFightStats : Set66FightStats;
        return run(func_8005B110, {f.addr(), 0, theirs, mine, CharacterThread});
    }
    // The stats address comes from the fighter's own record, and the result is cut to 16 bits to
    // compare as a signed table value.
    int32_t decide(const Actor& f, int32_t n) { return static_cast<int16_t>(run(func_8005B994, {f.addr(), n, f[Fighter::stats].get()})); }
    // Address 0 only holds the place until the constructor body creates the actor.
    Actor opponent{rdram, 0};
};

// A hit that leaves 0 hit points: state 10 at once, defeated only when that motion has ended.
TEST_F(FightTest, HitToZeroDefeatsWhenTheMotionEnds) {
    stats(Set66FightStats, {10, 600, 600, 600, 600, 600});
    c()[Fighter::state] = 4;  // row 3: power 100, 10 points
    opponent[Fighter::fight_flags] = fight_flag::kHit | fight_flag::kUnderWay;
    EXPECT_EQ(react(opponent), 0);
    EXPECT_EQ(stat(Set66FightStats, 0), 0);
    EXPECT_EQ(opponent[Fighter::next_state], fight_state::kDefeated);
    // The hit flag is used up and the reacting flag takes its place, so the same hit does not cost
    // points again on the next call.
    EXPECT_EQ(fflags(opponent) & (fight_flag::kHit | fight_flag::kReacting), fight_flag::kReacting);
    // The reaction only names the next state; this call makes it the current one.
    run(func_8005B610, {opponent.addr(), CharacterThread});
    EXPECT_EQ(opponent[Fighter::state], fight_state::kDefeated);
    EXPECT_EQ(opponent[BehaviourActor::order_key], 60u);
    // No frames are driven here, so the test itself clears and sets the flag that marks the
    // motion's end.
    clear_actor_flags(opponent, static_cast<uint32_t>(actor_flag::kAnimationEnded));
    EXPECT_EQ(react(opponent), 0);
    EXPECT_EQ(fflags(opponent) & fight_flag::kDefeated, 0) << "the defeat waits for the motion's end";
    set_actor_flags(opponent, actor_flag::kAnimationEnded);
    EXPECT_EQ(react(opponent), 0);
    EXPECT_NE(fflags(opponent) & fight_flag::kDefeated, 0);
}

TEST_F(FightTest, CriticalsKnockTheOpponentBackTwiceAndTheCharacterDown) {
    struct Row {
        const char* what;
        bool on_character;
        float slowdown;
        float speed, expected_speed, expected_slowdown;
        int32_t next_state;
    };
    // Character row 3 power 100: k = 1; opponent row 3 power 600: k = 6.
    for (const Row& r : {Row{"on the opponent: (5 + 1) doubled", false, 2.0f, 5.0f, 12.0f, 2.0f, fight_state::kHitReaction},
                         Row{"on the character: stopped, state 9", true, 2.0f, 5.0f, 0.0f, 0.0f, fight_state::kKnockedDown}}) {
        SCOPED_TRACE(r.what);
        const Actor victim = r.on_character ? c() : opponent, attacker = r.on_character ? opponent : c();
        // State 4 selects entry [3] of the attacker's stats: 100 for the character, 600 for the
        // opponent.
        attacker[Fighter::state] = 4;
        victim[Fighter::knock_speed] = r.speed;
        victim[Fighter::knock_slowdown] = r.slowdown;
        victim[Fighter::fight_flags] = static_cast<uint16_t>(fight_flag::kHit | fight_flag::kCritical);
        EXPECT_EQ(react(victim), 0);
        EXPECT_EQ(victim[Fighter::knock_speed], r.expected_speed);
        EXPECT_EQ(victim[Fighter::knock_slowdown], r.expected_slowdown);
        EXPECT_EQ(victim[Fighter::next_state], r.next_state);
        EXPECT_EQ(fflags(victim) & fight_flag::kCritical, 0);
    }
    // The character's hit points follow its record.
    EXPECT_EQ(param(kParamVitalityA), int16_t{440});
}

TEST_F(FightTest, TheOpponentKeepsItsLastPointWhileItsSlowdownIsTheGameValue) {
    // The hit is worth 10 points, so 5 would not survive it without the special case.
    stats(Set66FightStats, {5, 600, 600, 600, 600, 600});
    c()[Fighter::state] = 4;
    // This equals the value the constructor stored at kLastPointSlowdown, and the match is what
    // turns the special case on.
    opponent[Fighter::knock_slowdown] = 7.0f;
    opponent[Fighter::knock_speed] = 0.0f;
    EXPECT_EQ(run(func_8005CB6C, {c().addr(), CharacterFightStats, Set66FightStats}), 1);
    EXPECT_EQ(opponent[Fighter::knock_speed], 0.0f) << "no knock-back either";
}

TEST_F(FightTest, DecisionsByRangeBurstCounterAndKind) {
    struct Row {
        const char* what;
        bool character;
        int16_t set;
        float fx, ox;
        bool mirrored_before;
        int32_t their_state;
        uint16_t their_flags, own_flags;
        int32_t roll, counter_rate, n;
        int32_t expected;
        bool mirrored_after;
    };
    // An expected value tells where it came from: 803 is row 8 with digit 3, from the roll of 3;
    // 1103 is row 11; 2041 is a burst entry and 3001 a counter. Only 13 and 11 are fixed answers.
    // The rows differ in few fields, so neighbours show which condition changed the choice.
    const Row rows[] = {
        {"same x: near row, mirrored", true, 1, 0.0f, 0.0f, false, 0, 0, 0, 3, 0, 7, 803, true},
        {"defeated opponent: 13, turned first", true, 1, 50.0f, 0.0f, false, 0, fight_flag::kDefeated, 0, 3, 0, 7, 13, true},
        {"step 0 at near range: the character's near burst", true, 1, 0.0f, 10.0f, false, 0, 0, 0, 3, 0, 0, 2040 + 1, false},
        {"step 0 near, the other reacting: the table", true, 1, 0.0f, 10.0f, false, 8, 0, 0, 3, 0, 0, 803, false},
        {"step 0 middle: the middle list by [7] below 400", true, 1, 0.0f, 50.0f, false, 0, 0, 0, 3, 0, 0, 2050 + 1, false},
        {"far: the far row", true, 1, 0.0f, 150.0f, false, 0, 0, 0, 3, 0, 0, 1003, false},
        {"middle at the left side facing inward: row 11", true, 1, -120.0f, -60.0f, false, 0, 0, 0, 3, 0, 7, 1103, false},
        {"counter succeeds for the character: the table by state", true, 1, 0.0f, 10.0f, false, 5, 0, 0, 3, 1000, 7, 3001, false},
        {"counter already tried this attack: no counter", true, 1, 0.0f, 10.0f, false, 5, 0, fight_flag::kCounterTried, 3, 1000, 7, 803, false},
        {"the opponent's counter is 11", false, 66, 0.0f, 10.0f, false, 5, 0, 0, 3, 1000, 7, 11, false},
        {"set 72 at 150 mirrored at middle range keeps row 5", false, 72, 150.0f, 80.0f, false, 0, 0, 0, 3, 0, 7, 503, true},
        {"another set fights with set 72's rows", false, 80, 0.0f, 140.0f, false, 0, 0, 0, 3, 0, 7, 603, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Actor f = r.character ? c() : opponent, o = r.character ? opponent : c();
        if (!r.character) opponent[BehaviourActor::sprite_set] = r.set;
        f[BehaviourActor::x] = r.fx;
        o[BehaviourActor::x] = r.ox;
        // Only the deciding fighter's flags are reset, since it is the one whose mirroring is
        // checked.
        f[BehaviourActor::flags] = r.mirrored_before ? actor_flag::kMirrored : 0;
        o[Fighter::state] = r.their_state;
        o[Fighter::fight_flags] = r.their_flags;
        f[Fighter::fight_flags] = r.own_flags;
        RandomPerMille(rdram) = r.roll;
        // Half the rate is the chance per mille: 1000 gives 500, which the roll of 3 is below, and
        // 0 gives no chance.
        stats(f[Fighter::stats], {500, 600, static_cast<int16_t>(r.counter_rate), 0, 0, 0});
        EXPECT_EQ(decide(f, r.n), r.expected);
        EXPECT_EQ(actor_flag_set(f, actor_flag::kMirrored), r.mirrored_after);
        // The set goes back to 66 so that a later row starts from the usual opponent.
        opponent[BehaviourActor::sprite_set] = kFightSet66;
    }
}

TEST_F(FightTest, OneCounterTryPerAttack) {
    opponent[BehaviourActor::x] = 10.0f;
    opponent[Fighter::state] = 4;
    stats(CharacterFightStats, {500, 600, 2, 0, 0, 0});  // a chance of 1 per mille
    RandomPerMille(rdram) = 3;
    EXPECT_EQ(decide(c(), 7), 803) << "the try failed";
    EXPECT_NE(fflags(c()) & fight_flag::kCounterTried, 0);
    // A roll of 0 is below the chance of 1, so a second try would succeed and give a counter.
    // Getting 800, row 8 with digit 0, shows that none was made.
    RandomPerMille(rdram) = 0;
    EXPECT_EQ(decide(c(), 8), 800) << "no second try during the same attack";
    // The opponent's next state ends the attack; the next attack may be countered again.
    opponent[Fighter::next_state] = 5;
    // Changing the opponent's state clears the flag on the character, reached through the link
    // between the two records.
    run(func_8005B610, {opponent.addr(), CharacterThread});
    EXPECT_EQ(fflags(c()) & fight_flag::kCounterTried, 0);
    EXPECT_EQ(decide(c(), 9), 3001);
}

// Contact between the two fighters' boxes; box set 1 holds what each row gives, for both.
TEST_F(FightTest, ContactMarksGuardsHitsAndCriticals) {
    using B = std::vector<std::array<int16_t, 4>>;
    const B box = {{-10, -10, 10, 10}};
    struct Row {
        const char* what;
        bool guards;
        uint16_t opponent_flags;
        int32_t roll;
        uint16_t c_flags, p_flags;
        float c_speed, c_slowdown, p_speed, p_slowdown;
        std::vector<int32_t> sounds;
    };
    const Row rows[] = {
        {"guards on both sides", true, 0, 999, fight_flag::kGuarded | fight_flag::kConnected, fight_flag::kGuarded | fight_flag::kConnected, 5.0f, 1.0f, 5.0f, 1.0f, {20, 142}},
        {"hits on both sides", false, 0, 999, fight_flag::kHit | fight_flag::kConnected, fight_flag::kHit | fight_flag::kConnected, 5.0f, 2.0f, 5.0f, 2.0f, {19, 141}},
        {"criticals (roll 0 below 600 / 4 and 0 / 4 is not)", false, 0, 0, fight_flag::kHit | fight_flag::kConnected | fight_flag::kCritical, fight_flag::kHit | fight_flag::kConnected,
         5.0f, 2.0f, 5.0f, 2.0f, {17, 141}},
        {"the opponent's attack already connected", false, fight_flag::kConnected, 999, fight_flag::kConnected, fight_flag::kHit | fight_flag::kConnected, 0.0f, 0.0f, 5.0f, 2.0f, {141}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The fourth list holds the guard boxes; when it is empty the same contact is a hit
        // instead of a guard.
        box_set(1, {{box, box, box, r.guards ? box : B{}}});
        present();
        animate(c(), 1, kAttackMotion);
        animate(opponent, 66, kOpponentAnim);
        // The row where the opponent has already connected expects the character's values to stay
        // 0, so those of the row before must not remain.
        for (const Actor& a : {c(), opponent}) {
            a[Fighter::knock_speed] = 0.0f;
            a[Fighter::knock_slowdown] = 0.0f;
        }
        c()[Fighter::fight_flags] = 0;
        opponent[Fighter::fight_flags] = r.opponent_flags;
        RandomPerMille(rdram) = r.roll;
        // Reading the list also empties it, so the check below sees only the sounds of this
        // contact.
        sounds();
        // Each attack is judged with its own side's critical rate. With roll 0 the opponent's 600
        // / 4 = 150 makes a critical on the character, while the character's rate of 0 cannot, as
        // 0 is not below 0.
        run(func_8005C304);
        EXPECT_EQ(fflags(c()), r.c_flags);
        EXPECT_EQ(fflags(opponent), r.p_flags);
        EXPECT_EQ(c()[Fighter::knock_speed], r.c_speed);
        EXPECT_EQ(c()[Fighter::knock_slowdown], r.c_slowdown);
        EXPECT_EQ(opponent[Fighter::knock_speed], r.p_speed);
        EXPECT_EQ(opponent[Fighter::knock_slowdown], r.p_slowdown);
        EXPECT_EQ(sounds(), r.sounds);
    }
}

TEST_F(FightTest, ComboFramesHitEveryFrame) {
    const std::vector<std::array<int16_t, 4>> box = {{-10, -10, 10, 10}};
    box_set(1, {{box, box, box, {}}});
    present();
    animate(c(), 1, kComboMotion);
    animate(opponent, 66, kOpponentAnim);
    opponent[Fighter::fight_flags] = fight_flag::kConnected;  // only the character attacks
    // Roll 0 against a rate of 999 would make an ordinary hit critical, so the missing flag below
    // is due to the combo frame.
    RandomPerMille(rdram) = 0;
    stats(CharacterFightStats, {500, 500, 500, 100, 200, 999});
    sounds();
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // This drops the hit flag of the frame before, so finding it again means a new hit.
        opponent[Fighter::fight_flags] = fight_flag::kConnected;
        run(func_8005C304);
        EXPECT_EQ(fflags(opponent), fight_flag::kConnected | fight_flag::kHit) << "no critical in a combo frame";
        // An ordinary attack sets this flag on landing and then cannot land again; a combo frame
        // leaves it clear.
        EXPECT_EQ(fflags(c()) & fight_flag::kConnected, 0) << "the attack stays open";
        // The knock comes from the two combo values set in the constructor, not the 5 and 2 of an
        // ordinary hit.
        EXPECT_EQ(opponent[Fighter::knock_speed], 0.5f);
        EXPECT_EQ(opponent[Fighter::knock_slowdown], 0.25f);
        EXPECT_EQ(sounds(), std::vector<int32_t>{141});
    }
}

TEST_F(FightTest, OverlappingBodiesMoveApart) {
    const std::vector<std::array<int16_t, 4>> box = {{-10, -10, 10, 10}};
    box_set(1, {{box, {}, {}, {}}});
    present();
    animate(c(), 1, kStand);
    animate(opponent, 66, kOpponentAnim);
    run(func_8005CDBC);
    EXPECT_EQ(c()[BehaviourActor::x], -1.0f) << "the same x: the character moves back";
    EXPECT_EQ(opponent[BehaviourActor::x], 1.0f);
    // The bodies are 20 wide and their centres now only 2 apart, so they still overlap and each
    // moves one more unit.
    run(func_8005CDBC);
    EXPECT_EQ(c()[BehaviourActor::x], -2.0f);
    EXPECT_EQ(opponent[BehaviourActor::x], 2.0f);
    // Not both present: nothing.
    clear_actor_flags(opponent, static_cast<uint32_t>(actor_flag::kPresent));
    run(func_8005CDBC);
    EXPECT_EQ(c()[BehaviourActor::x], -2.0f);
}

// The character's body over a whole fight: a win sets event flag 1; a loss (hit to 0) leaves it
// clear with placement mode 0xFE and start motion 31; either way the record and thread end.
TEST_F(FightTest, TheCharactersBodyEndsInAWinOrALoss) {
    struct Row {
        const char* what;
        bool loses;
    };
    for (const Row& r : {Row{"the opponent is defeated", false}, Row{"the character is hit to 0", true}}) {
        SCOPED_TRACE(r.what);
        // Both words start at 0, so a win must leave them alone and a loss must write them.
        CharacterPlacementMode(rdram) = uint8_t{0};
        CharacterStartMotion(rdram) = int16_t{0};
        // With the flag set beforehand, finding it clear after a loss proves that the body cleared
        // it.
        run(func_8005F0DC, {kFightWonFlag});  // the body clears it first
        // The body takes its hit points from this parameter. In the losing case the opponent's
        // power of 600 takes 60 from 50, and the result stops at 0.
        param(kParamVitalityA) = static_cast<int16_t>(r.loses ? 50 : 300);
        present();
        c()[Fighter::fight_flags] = 0;
        // For a win the opponent is defeated from the start, so the body has only to get under way
        // and notice it.
        opponent[Fighter::fight_flags] = r.loses ? 0 : fight_flag::kDefeated;
        opponent[Fighter::state] = 0;
        // At this distance the boxes do not touch, so the hit given below is the one that decides
        // the fight.
        opponent[BehaviourActor::x] = 200.0f;
        View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running] = uint8_t{1};
        bool hit = false;
        int under_way = 0;
        // This only sets up the frames and the hook; nothing runs until go is called.
        drive(400, [&](int n) {
            if (under_way == 0 && (c()[Fighter::fight_flags] & fight_flag::kUnderWay) != 0) under_way = n;
            // The hit is given once, and only after the fight is under way. State 4 is set with it
            // because the points lost depend on the attacker's state.
            if (r.loses && under_way != 0 && !hit) {
                hit = true;
                opponent[Fighter::state] = 4;
                // The flag is added to the others, so the fight stays under way.
                c()[Fighter::fight_flags] = static_cast<uint16_t>(c()[Fighter::fight_flags] | fight_flag::kHit);
            }
        });
        EXPECT_TRUE(go(func_8005A9A0, {CharacterThread})) << "the ended body only waits";
        EXPECT_GT(under_way, 0) << "after the opening motion";
        // A motion is recorded at each new start stamp, so playing 224 a second time would be
        // counted.
        EXPECT_EQ(std::count(started.begin(), started.end(), uint16_t{224}), 1);
        EXPECT_EQ(peek<int16_t>(CharacterFightStats), r.loses ? 0 : 300) << "hit points from [0]";
        EXPECT_EQ(run(func_8005F064, {kFightWonFlag}) != 0, !r.loses);
        EXPECT_EQ(CharacterPlacementMode(rdram), r.loses ? kFightLostPlacement : 0);
        EXPECT_EQ(CharacterStartMotion(rdram), r.loses ? kFightLostStartMotion : 0);
        EXPECT_EQ(c()[Fighter::state], r.loses ? fight_state::kDefeated : fight_state::kVictory);
        EXPECT_FALSE(actor_flag_set(c(), actor_flag::kInUse));
        EXPECT_FALSE(actor_flag_set(c(), actor_flag::kPresent));
        EXPECT_EQ(View<BehaviourThread>(rdram, CharacterThread)[BehaviourThread::running], 0);
    }
}

}  // namespace

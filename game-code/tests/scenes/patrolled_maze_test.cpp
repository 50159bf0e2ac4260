/*
 * Runs the maze's frame routine on small hand-built scenes and checks the guest memory it leaves
 * behind. Tests write scene words, map cells, walkers or gates, call frame() with a stick push,
 * then read back positions, states, sounds and queued display lists. The action state steers much
 * of this: kFree reads the cells ahead, a marked cell leads through kEntering and kTurningBack to
 * kAway, the exit cell leads to kLeaving, and kBack ends in kFree. Scene memory lasts from frame
 * to frame, so tests with several cases must undo what the previous case left before they run the
 * next.
 */
#include <vector>

#include "game/behaviour/behaviour_actors.h"
#include "game/behaviour/character_state.h"
#include "game/kit/log.h"
#include "game/loops/area_views.h"
#include "scenes/patrol_test_support.h"

using namespace game;
using namespace game::patrol;
using patrol_test::PatrolTest;

namespace {

// The avatar faces -z at heading 0 and turns left by adding degrees.
TEST_F(PatrolTest, AHeldPushTurnsOnceTenDegreesAFrame) {
    // A right turn counts down through 360: the first frame gives -10 + 360 = 350 and the ninth
    // -90 + 360 = 270. A turn back takes 18 frames and is added to neither total, and the last row
    // shows that the sideways part of a diagonal push wins.
    const struct {
        const char* what;
        float x, y;
        float heading;   // after the turn
        int frames;      // the turn takes
        float right, left;  // turn totals added
    } cases[] = {
        {"right", 80.0f, 0.0f, 270.0f, 9, 90.0f, 0.0f},
        {"left", -80.0f, 0.0f, 90.0f, 9, 0.0f, 90.0f},
        {"back", 0.0f, -80.0f, 180.0f, 18, 0.0f, 0.0f},
        {"sideways and back: sideways only", 80.0f, -80.0f, 270.0f, 9, 90.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneAvatarHeading(rdram) = 0.0f;
        SceneTurnTotalRight(rdram) = 0.0f;
        SceneTurnTotalLeft(rdram) = 0.0f;
        frame();  // the last push ends
        const int32_t depth = MatrixStackFree(rdram);
        std::vector<float> headings;
        // The push is held for 30 frames, longer than the longest turn of 18, so the frames left
        // over show whether a held push starts a second turn.
        for (int i = 0; i < 30; ++i) {
            frame(c.x, c.y);
            headings.push_back(SceneAvatarHeading(rdram));
            if (i == 0) {
                EXPECT_EQ(SceneStep(rdram), kTurning);
            }
        }
        // Of the expected headings only 270 is reached by subtracting; 90 and 180 are both reached
        // by adding, so a push straight back turns by way of the left.
        const float step = c.heading == 270.0f ? -10.0f : 10.0f;
        for (int i = 0; i < c.frames; ++i) {
            float want = step * static_cast<float>(i + 1);
            if (want < 0.0f) want += 360.0f;
            EXPECT_FLOAT_EQ(headings[static_cast<size_t>(i)], want) << "frame " << i + 1;
        }
        // From here on the stick is still pushed but the heading must not move: another turn needs
        // a release first, which is why each case begins with an idle frame.
        for (size_t i = static_cast<size_t>(c.frames); i < headings.size(); ++i) EXPECT_FLOAT_EQ(headings[i], c.heading) << "frame " << i + 1;
        EXPECT_FLOAT_EQ(SceneTurnTotalRight(rdram), c.right);
        EXPECT_FLOAT_EQ(SceneTurnTotalLeft(rdram), c.left);
        EXPECT_FLOAT_EQ(SceneAvatarX(rdram), kStart);
        EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart);
        EXPECT_EQ(MatrixStackFree(rdram), depth) << "the frame leaves the matrix stack as it found it";
    }
}

// Held forward, the avatar walks on at a unit a frame step; let go, it ends its last step.
TEST_F(PatrolTest, AHeldForwardPushWalksOnAndTurnsWaitForTheWalk) {
    // 25 frames at one unit each take z from 405 to 380, with x untouched because heading 0 runs
    // along -z.
    for (int i = 0; i < 25; ++i) frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart - 25.0f);
    EXPECT_FLOAT_EQ(SceneAvatarX(rdram), kStart);
    EXPECT_EQ(SceneStep(rdram), kWalking);
    // A sideways push while walking does not turn.
    frame(80.0f, 0.0f);
    EXPECT_FLOAT_EQ(SceneAuxB(rdram), 0.0f);
    EXPECT_FLOAT_EQ(SceneAvatarHeading(rdram), 0.0f);
    while (SceneTimer(rdram) != 0.0f && frames < 100) frame();
    // The frame that uses up the timer still reports walking. Standing shows only one frame later,
    // when a frame begins with no distance left and no push.
    EXPECT_EQ(SceneStep(rdram), kWalking);
    frame();
    EXPECT_EQ(SceneStep(rdram), kStanding) << "at rest with the stick let go";
    const float z = SceneAvatarZ(rdram);
    EXPECT_FLOAT_EQ(z, std::floor(z)) << "whole steps";
    // A forward push while a turn runs adds nothing.
    frame(-80.0f, 0.0f);
    // The left push in the frame before has just begun its turn of nine frames, so this forward
    // push arrives in the middle of it. The timer holds the distance left to walk, and staying 0
    // proves the push was dropped and not kept for later.
    frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), z);
}

// The expected stop fits a look 4 units ahead on cells of 10 units. From 404 that point is 400,
// still in the free row 40, so the step to 403 is allowed; from 403 it is 399, inside the walled
// row 39, and the avatar stays. A push against the wall must also leave the timer at 0, or the
// avatar would count as walking on the spot.
TEST_F(PatrolTest, AWallAheadStopsTheWalkAtOnce) {
    fill(30, 39, 50, 39, kWall);  // z 390 to 400
    frame(0.0f, 80.0f);
    frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), 403.0f);
    frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), 403.0f) << "the wall is 4 units ahead";
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_EQ(SceneStep(rdram), kStanding);
    for (int i = 0; i < 5; ++i) frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), 403.0f);
    // Turning still works, and the way back is open.
    frame();
    // One frame of push is enough to start the about-turn. The 20 idle frames after it cover the
    // 18 that the turn needs, so it runs to its end without the stick.
    frame(0.0f, -80.0f);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(SceneAvatarHeading(rdram), 180.0f);
    for (int i = 0; i < 5; ++i) frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), 408.0f);
}

// A marked cell: 50 units in, sound 63 and an about-turn of 18 frames, then area (12, 6) at the
// entry point of the cell's destination record.
TEST_F(PatrolTest, AMarkedCellLeadsToTheSideAreaAtItsRecordsEntry) {
    const struct {
        uint8_t value;
        uint8_t entry;
    } cases[] = {{1, 21}, {2, 22}, {6, 26}, {14, 34}};
    // Destination records are 3 bytes long and value v uses record v - 1, whose byte +2 is the
    // entry point. Value 6 reads record 5 at offset 15 and gets 20 + 6 = 26. The other two bytes
    // hold 0x77 and 0x66, so reading the wrong byte gives a number that no case expects.
    for (uint32_t v = 1; v <= 14; ++v) poke_bytes(kDestinations + 3 * (v - 1), {0x77, 0x66, static_cast<uint8_t>(20 + v)});
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        SceneAvatarZ(rdram) = kStart;
        SceneAvatarHeading(rdram) = 0.0f;
        PatrolActionState(rdram) = kFree;
        SceneTimer(rdram) = 0.0f;
        // The words that the departure must write are first set to something else, so a value left
        // by the case before cannot satisfy the checks further down.
        AreaEntryIndex(rdram) = -1;
        AreaTransitionType(rdram) = 15;
        AreaTransitionFlags(rdram) = 0;
        CharacterPlacementMode(rdram) = 0;
        NextAreaId.set(rdram, 3, 4);
        // Cell (40, 40) spans 400 to 410 on both axes, so the avatar at 405 already stands in it
        // and the very next frame reacts to the value.
        cell(40, 40, c.value);
        frame();
        EXPECT_EQ(PatrolActionState(rdram), kEntering);
        EXPECT_EQ(SceneCellValue(rdram), c.value);
        EXPECT_FLOAT_EQ(SceneTimer(rdram), 49.0f) << "the walk in starts at once";
        // Counting starts at 1 because the frame above has already walked the first of the 50
        // units, which is why the timer stood at 49.
        int walking = 1, turning = 0;
        bool sound = false;
        // Only frames that end in kEntering are counted, so the frame that switches to the
        // about-turn is left out. The sound flag is overwritten on each pass and so ends up
        // holding the reading from exactly that switching frame. The limit of 100 ends the loop if
        // the state never changes.
        while (PatrolActionState(rdram) == kEntering && walking < 100) {
            frame(80.0f, 80.0f);  // the stick counts for nothing now
            if (PatrolActionState(rdram) == kEntering) ++walking;
            sound = played(static_cast<int32_t>(kTurnBackSound));
        }
        EXPECT_EQ(walking, 50);
        EXPECT_TRUE(sound) << "sound 63 as the about-turn starts";
        EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart - 50.0f);
        // 18 frames at 10 degrees make the 180 degrees of the about-turn, the same pace as a turn
        // made with the stick.
        while (PatrolActionState(rdram) == kTurningBack && turning < 100) {
            ++turning;
            frame();
        }
        EXPECT_EQ(turning, 18);
        EXPECT_FLOAT_EQ(SceneAvatarHeading(rdram), 180.0f);
        EXPECT_EQ(PatrolActionState(rdram), kAway);
        // 0x800C is area 12 with bit 15 set; the exit and the capture by a walker mark area 3 in
        // the same way, as 0x8003.
        EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x800C));
        EXPECT_EQ(NextAreaId.b(rdram), 6);
        EXPECT_EQ(AreaEntryIndex(rdram), c.entry);
        EXPECT_EQ(AreaTransitionType(rdram), -1) << "no transition process";
        EXPECT_EQ(AreaTransitionFlags(rdram) & kSideAreaFlag, kSideAreaFlag);
        EXPECT_EQ(CharacterPlacementMode(rdram), 1);
        EXPECT_EQ(CharacterStartOrderKey(rdram), 60u);
        frame(0.0f, 80.0f);
        EXPECT_EQ(PatrolActionState(rdram), kAway) << "waiting for the side area";
        cell(40, 40, 0);
    }
}

// Marked cells and the exit are read ahead only at rest in action state 0 and not while turning.
TEST_F(PatrolTest, CellsAheadAreReadOnlyInStateZeroAndNotWhileTurning) {
    // The avatar stands in this marked cell throughout, so kEntering would follow at once if
    // either case let the frame read it.
    cell(40, 40, 5);
    const struct {
        const char* what;
        int16_t state;
        float aux_a;
    } cases[] = {{"turning", kFree, 30.0f}, {"coming back", kBack, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PatrolActionState(rdram) = c.state;
        SceneAuxA(rdram) = c.aux_a;
        // Coming back needs some distance left on the timer. With 0 the walk out would count as
        // finished and the state would change to kFree within this frame, hiding what is being
        // checked.
        SceneTimer(rdram) = c.state == kBack ? 5.0f : 0.0f;
        SceneAvatarHeading(rdram) = 0.0f;
        frame();
        EXPECT_EQ(PatrolActionState(rdram), c.state);
        SceneAuxA(rdram) = 0.0f;
    }
}

// The exit starts a walk of 70 units that the avatar finishes by itself. The state stays kLeaving
// even after the last step, so nothing in the frame hands control back to the stick.
TEST_F(PatrolTest, TheExitCellLeavesWithEvent59AndPullsTheCameraBack) {
    cell(40, 40, kExit);
    frame();
    EXPECT_EQ(PatrolActionState(rdram), kLeaving);
    EXPECT_EQ(EventNumber(rdram), kExitEvent);
    EXPECT_EQ(AreaTransitionType(rdram), 15);
    EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x8003));
    EXPECT_EQ(NextAreaId.b(rdram), 4);
    // All three words are 255 here, whereas being caught by a walker writes 255, 0 and 0 to the
    // same addresses. That difference tells the two departures apart, since both use transition
    // type 15.
    for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(peek<uint32_t>(0x8015BAFCu + 4 * w), 255u) << w;
    // The first frame already does one step of everything: the distance goes to 2 and the timer
    // from 70 to 69. Five more frames then give a distance of 7 and a walk of 6 units in total.
    EXPECT_FLOAT_EQ(SceneCameraDistance(rdram), 2.0f);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 69.0f);
    for (int i = 0; i < 5; ++i) frame(80.0f, 0.0f);
    EXPECT_FLOAT_EQ(SceneCameraDistance(rdram), 7.0f) << "a unit a frame";
    EXPECT_FLOAT_EQ(SceneAuxB(rdram), 0.0f) << "the stick counts no more";
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart - 6.0f);
    while (SceneTimer(rdram) != 0.0f && frames < 200) frame();
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart - 70.0f);
    EXPECT_EQ(PatrolActionState(rdram), kLeaving);
}

// Back from the side area the avatar walks 70 units out, then its entry point's message shows.
TEST_F(PatrolTest, BackFromTheSideAreaTheEntryPointsMessageShows) {
    // Two neighbouring entry points share one message, because the entry number is halved and
    // rounded down to index the text table: 4 and 5 both give word 2, and 7 gives word 3.
    const struct {
        int16_t entry;
        uint32_t word;
    } cases[] = {{0, 0}, {4, 2}, {5, 2}, {7, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        SceneAvatarZ(rdram) = kStart;
        PatrolActionState(rdram) = kBack;
        SceneTimer(rdram) = kReturnWalk;
        AreaEntryIndex(rdram) = c.entry;
        // The ring is emptied for each case so that whatever is found afterwards was posted by
        // this walk alone, and a message posted twice would also show.
        for (uint32_t i = 0; i < kMessageRingSize; ++i) MessageTextRing(rdram, i) = 0u;
        int walked = 0;
        while (PatrolActionState(rdram) == kBack && walked < 200) {
            frame(0.0f, 80.0f);
            ++walked;
        }
        // 70 frames walk one unit each, and one more finds the timer at 0, posts the message and
        // frees the avatar. The stick is held forward all the while, yet the distance stays
        // exactly 70, so the push adds nothing to the walk.
        EXPECT_EQ(walked, 71);
        EXPECT_EQ(PatrolActionState(rdram), kFree);
        EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart - 70.0f);
        std::vector<uint32_t> texts;
        for (uint32_t i = 0; i < kMessageRingSize; ++i)
            if (MessageTextRing(rdram, i) != 0) texts.push_back(MessageTextRing(rdram, i));
        EXPECT_EQ(texts, std::vector<uint32_t>{peek<uint32_t>(kTexts + 4 * c.word)});
        frame();
        frame();
    }
}

// Walkers in the open (every cell free), the avatar at (405, 405) facing -z.
TEST_F(PatrolTest, WalkersAlertWithin55PatrolBeyond60AndCatchWithin20OrAfter180) {
    // The two distances differ on purpose: a patrolling walker becomes alert at up to 55 units,
    // but an alert one gives up only beyond 60, so a walker at 58 keeps whichever state it has.
    // The rows at 179.5 and 178 bracket the time limit within one frame: a single frame carries
    // the first past 180 but not the second.
    const struct {
        const char* what;
        uint16_t state;
        float distance;     // straight ahead of the avatar (-z)
        float alert_time;
        uint16_t want_state;
        bool caught;
    } cases[] = {
        {"patrolling at 50: alert", patrol_walker::kPatrolling, 50.0f, 0.0f, patrol_walker::kAlert, false},
        {"patrolling at 56: patrols", patrol_walker::kPatrolling, 56.0f, 0.0f, patrol_walker::kPatrolling, false},
        {"alert at 58: stays alert", patrol_walker::kAlert, 58.0f, 0.0f, patrol_walker::kAlert, false},
        {"alert at 60: stays alert", patrol_walker::kAlert, 60.0f, 0.0f, patrol_walker::kAlert, false},
        {"alert at 61: patrols", patrol_walker::kAlert, 61.0f, 0.0f, patrol_walker::kPatrolling, false},
        {"alert at 19: caught", patrol_walker::kAlert, 19.0f, 0.0f, patrol_walker::kFinished, true},
        {"alert at 30 for 179.5: caught", patrol_walker::kAlert, 30.0f, 179.5f, patrol_walker::kFinished, true},
        {"alert at 30 for 178: not yet", patrol_walker::kAlert, 30.0f, 178.0f, patrol_walker::kAlert, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the list head drops the walker of the previous case. Without this it would
        // still be run by the frame and could catch the avatar or play the sound in the wrong row.
        SceneMarkers(rdram) = 0u;
        SceneFlags(rdram) = 0;
        EventNumber(rdram) = 0;
        AreaTransitionType(rdram) = -1;
        NextAreaId.set(rdram, 3, 4);
        const GuestAddr w = walker(kStart, kStart - c.distance, 0.0f, c.state);
        walker_at(w)[PatrolWalker::alert_time] = c.alert_time;
        frame();
        EXPECT_EQ(walker_at(w)[PatrolWalker::state], c.want_state);
        EXPECT_EQ((SceneFlags(rdram) & kCaught) != 0, c.caught);
        EXPECT_EQ(EventNumber(rdram) == kCaughtEvent, c.caught);
        EXPECT_EQ(played(static_cast<int32_t>(patrol_walker::kCatchSound)), c.caught);
        // Both flags must be clear again at the end of the frame, even in the rows where the
        // avatar is caught: they are raised and dealt with inside one frame and do not carry over
        // to the next.
        EXPECT_EQ(walker_at(w)[PatrolWalker::flags] & (patrol_walker::kCaughtFlag | patrol_walker::kReload), 0u);
        if (c.caught) {
            EXPECT_EQ(AreaTransitionType(rdram), 15);
            EXPECT_EQ(NextAreaId.a(rdram), static_cast<int16_t>(0x8003));
            EXPECT_EQ(peek<uint32_t>(0x8015BAFCu), 255u);
            EXPECT_EQ(peek<uint32_t>(0x8015BB00u), 0u);
            EXPECT_EQ(peek<uint32_t>(0x8015BB04u), 0u);
        }
        // The walker looks along -z and the avatar is at a larger z, so facing it means going from
        // 0 to 180. This is done in the same frame that raises the alert, without turning by
        // degrees.
        if (c.state == patrol_walker::kPatrolling && c.want_state == patrol_walker::kAlert) {
            EXPECT_EQ(walker_at(w)[PatrolWalker::image], patrol_walker::kAlertImage);
            EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::alert_time], 0.0f);
            EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::heading], 180.0f) << "it turns to face the avatar behind it";
        }
    }
}

// Caught: the walker is finished and stays, still drawn; the stick is ignored from then on.
TEST_F(PatrolTest, ACaughtAvatarIgnoresTheStick) {
    // At 10 units the alert walker is well within the catching distance of 20, so the first frame
    // ends the chase.
    const GuestAddr w = walker(kStart, kStart - 10.0f, 0.0f, patrol_walker::kAlert);
    frame();
    ASSERT_EQ(walker_at(w)[PatrolWalker::state], patrol_walker::kFinished);
    for (int i = 0; i < 5; ++i) frame(0.0f, 80.0f);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 0.0f);
    EXPECT_EQ(walker_at(w)[PatrolWalker::state], patrol_walker::kFinished);
    EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::z], kStart - 10.0f) << "a finished walker stands";
    EXPECT_NE(View<GfxObject>(rdram, w + PatrolWalker::kObject)[GfxObject::flags] & patrol_walker::kVisibleFlag, 0u);
}

// The walker stands in a single free cell from 300 to 310. From 305, a point 6 units away is 299
// or 311, which is a wall in all four directions, so there is no opening to choose and only the
// about-turn is left: 90 becomes 90 + 180 = 270. The avatar at 405 is about 141 units off, too far
// to raise an alert.
TEST_F(PatrolTest, AWalkerFacingAWallSixUnitsAheadTurnsAroundWithoutMoving) {
    const struct {
        float heading, want;
    } cases[] = {{0.0f, 180.0f}, {180.0f, 0.0f}, {90.0f, 270.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        SceneMarkers(rdram) = 0u;
        fill(0, 0, 159, 159, 0);
        // Walls all round the cell (30, 30); the walker in its middle looks 6 units out.
        fill(20, 20, 40, 40, kWall);
        cell(30, 30, 0);
        const GuestAddr w = walker(305.0f, 305.0f, c.heading);
        frame();
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::heading], c.want);
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::x], 305.0f);
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::z], 305.0f);
    }
}

// At a junction the choice falls once, in the 13th frame with an opening; a far avatar to one
// side draws the walker that way, one straight ahead keeps it going.
TEST_F(PatrolTest, AtAJunctionTheChoiceFallsOnceInThe13thFrame) {
    const struct {
        const char* what;
        float ax, az;  // the avatar
        float want;    // heading after the choice
    } cases[] = {
        {"straight ahead", 405.0f, 100.0f, 0.0f},
        {"far on the +x side", 705.0f, 405.0f, 270.0f},
        {"far on the -x side", 105.0f, 405.0f, 90.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneMarkers(rdram) = 0u;
        SceneAvatarX(rdram) = c.ax;
        SceneAvatarZ(rdram) = c.az;
        const GuestAddr w = walker(405.0f, 405.0f, 0.0f);
        // The whole map is free, so there are openings on both sides from the first frame and the
        // counter rises by one each time. 12 frames must count without any decision, and the
        // avatars are 300 units or more away at the start so that no alert interferes.
        for (int i = 1; i <= 12; ++i) frame();
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::heading], 0.0f);
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::junction], 12.0f);
        EXPECT_EQ(walker_at(w)[PatrolWalker::flags] & patrol_walker::kDecided, 0u);
        // The seed is read just before the deciding frame. If it is unchanged afterwards, the
        // direction came from the avatar's position and no random number was used up.
        const uint32_t seed = RandomSeed(rdram);
        frame();
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::heading], c.want);
        EXPECT_NE(walker_at(w)[PatrolWalker::flags] & patrol_walker::kDecided, 0u);
        EXPECT_EQ(RandomSeed(rdram), seed) << "a preferred opening needs no draw";
        for (int i = 0; i < 20; ++i) frame();
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::heading], c.want) << "not again";
        // The counter goes on after the decision, 13 + 20 = 33. It is the kDecided flag, not the
        // counter, that marks the choice as made.
        EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::junction], 33.0f);
    }
}

// A single free column leaves walls on both sides of the walker, so no frame sees an opening and
// the counter never leaves 0. The avatar waits 500 units behind it, which keeps the walker
// patrolling for all 20 frames: 20 * 1.5 = 30 units.
TEST_F(PatrolTest, InACorridorTheJunctionCounterStaysZero) {
    fill(0, 0, 159, 159, kWall);
    fill(40, 0, 40, 159, 0);  // x 400 to 410
    const GuestAddr w = walker(405.0f, 1000.0f, 0.0f);
    SceneAvatarZ(rdram) = 1500.0f;
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::junction], 0.0f);
    EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::heading], 0.0f);
    EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::z], 1000.0f - 30.0f) << "1.5 a frame";
}

// The image shows the walker's side as the camera sees it: its heading against the quarter of
// the avatar's heading.
TEST_F(PatrolTest, TheWalkersImageFollowsItsHeadingAsTheCameraSeesIt) {
    // What counts is the walker's heading minus the avatar's. 180 seen along 90 gives 90, the same
    // side image as 90 seen along 0, while 0 seen along 90 gives -90, that is 270, the same side
    // flipped. A difference of 0 gives kFront and one of 180 gives kBack.
    const struct {
        float heading, avatar_heading;
        int32_t image;
        uint16_t flip;
    } cases[] = {
        {90.0f, 0.0f, patrol_walker::kSide, 0},  {270.0f, 0.0f, patrol_walker::kSide, 1},
        {180.0f, 90.0f, patrol_walker::kSide, 0}, {0.0f, 90.0f, patrol_walker::kSide, 1},
        {0.0f, 0.0f, patrol_walker::kFront, 0},  {180.0f, 0.0f, patrol_walker::kBack, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.heading << " seen along " << c.avatar_heading);
        SceneMarkers(rdram) = 0u;
        SceneAvatarHeading(rdram) = c.avatar_heading;
        // 100 units ahead of the avatar, in view.
        const float ahead = c.avatar_heading == 0.0f ? 1.0f : 0.0f;
        // Heading 0 puts the walker at (405, 305) and heading 90 at (305, 405). 100 units is also
        // beyond the alert distance, so the alert image cannot take the place of the one being
        // checked.
        const GuestAddr w = walker(kStart - 100.0f * (1.0f - ahead), kStart - 100.0f * ahead, c.heading);
        walker_at(w)[PatrolWalker::image] = 0;
        frame();
        EXPECT_EQ(walker_at(w)[PatrolWalker::image], c.image);
        EXPECT_EQ(walker_at(w)[PatrolWalker::flip], c.flip);
        EXPECT_EQ(walker_at(w)[PatrolWalker::flags] & patrol_walker::kReload, 0u) << "loaded";
    }
}

// Gates: 2 units a frame from 0 to 22 and back; the avatar starts sound 10 itself, a walker's
// opening and every closing sound from the gate's place.
TEST_F(PatrolTest, AGateOpensInElevenFramesAndClosesInEleven) {
    const GuestAddr g = gate(kStart, kStart - 20.0f, 0);
    frame();
    EXPECT_EQ(gate_at(g)[PatrolGate::state], patrol_gate::kOpening);
    EXPECT_TRUE(played(static_cast<int32_t>(patrol_gate::kSound)));
    EXPECT_FALSE(positional());
    int opening = 0;
    // The frame that starts the opening does not move the leaves yet, so 22 / 2 = 11 further
    // frames are needed. The state becomes kOpen in the same frame that reaches 22.
    while (gate_at(g)[PatrolGate::state] == patrol_gate::kOpening && opening < 50) {
        frame();
        ++opening;
    }
    EXPECT_EQ(opening, 11);
    EXPECT_EQ(gate_at(g)[PatrolGate::state], patrol_gate::kOpen);
    EXPECT_FLOAT_EQ(gate_at(g)[PatrolGate::opening], 22.0f);
    frame();
    EXPECT_EQ(gate_at(g)[PatrolGate::state], patrol_gate::kOpen) << "the avatar is still near";
    // This puts the avatar 60 units from the gate at z 385, far enough for it to start closing.
    SceneAvatarZ(rdram) = kStart + 40.0f;
    frame();
    EXPECT_EQ(gate_at(g)[PatrolGate::state], patrol_gate::kClosing);
    EXPECT_TRUE(positional());
    int closing = 0;
    while (gate_at(g)[PatrolGate::state] == patrol_gate::kClosing && closing < 50) {
        frame();
        ++closing;
    }
    EXPECT_EQ(closing, 11);
    EXPECT_EQ(gate_at(g)[PatrolGate::state], patrol_gate::kClosed);
    EXPECT_FLOAT_EQ(gate_at(g)[PatrolGate::opening], 0.0f);
}

// Opening and staying open follow different rules: a closed gate needs kind 1 to react to a
// walker, while an open one is held by a walker whatever its kind. In these rows the gate's sound
// is heard exactly when the gate starts to move, and then from the gate's place, since the avatar
// is too far away to have caused it.
TEST_F(PatrolTest, WalkersOpenKindOneGatesAndKeepEveryGateOpen) {
    const struct {
        const char* what;
        uint16_t kind, state;
        float walker_distance;  // from the gate
        uint16_t want;
        bool positional;
    } cases[] = {
        {"kind 1 opens for a walker", patrol_gate::kWalkerKind, patrol_gate::kClosed, 20.0f, patrol_gate::kOpening, true},
        {"kind 0 does not", 0, patrol_gate::kClosed, 20.0f, patrol_gate::kClosed, false},
        {"kind 1 not for a walker at 30", patrol_gate::kWalkerKind, patrol_gate::kClosed, 30.0f, patrol_gate::kClosed, false},
        {"an open gate stays open by a walker", 0, patrol_gate::kOpen, 20.0f, patrol_gate::kOpen, false},
        {"and closes when it has gone", 0, patrol_gate::kOpen, 40.0f, patrol_gate::kClosing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneMarkers(rdram) = 0u;
        SceneGate(rdram) = 0u;
        // The avatar far away; the walker finished, so it stands where it is put.
        const GuestAddr g = gate(1000.0f, 1000.0f, c.kind);
        gate_at(g)[PatrolGate::state] = c.state;
        // The opening has to match the state by hand, because the frame moves it only while a gate
        // is opening or closing. 22 is the value a gate reaches when it is fully open.
        gate_at(g)[PatrolGate::opening] = c.state == patrol_gate::kOpen ? 22.0f : 0.0f;
        walker(1000.0f + c.walker_distance, 1000.0f, 0.0f, patrol_walker::kFinished);
        frame();
        EXPECT_EQ(gate_at(g)[PatrolGate::state], c.want);
        EXPECT_EQ(positional(), c.positional);
        EXPECT_EQ(played(static_cast<int32_t>(patrol_gate::kSound)), c.positional) << "no sound of its own";
    }
}

// CreaturePan is the word that switches the blue fog on. It must last as long as the gate is still
// moving: the first frame takes the opening from 4 to 2 and leaves the fog, and the second reaches
// 0, closes the gate and clears the word.
TEST_F(PatrolTest, AKindThreeGateClosedClearsTheBlueFog) {
    const GuestAddr g = gate(1000.0f, 1000.0f, patrol_gate::kBlueKind);
    gate_at(g)[PatrolGate::state] = patrol_gate::kClosing;
    gate_at(g)[PatrolGate::opening] = 4.0f;
    CreaturePan(rdram) = 1;
    frame();
    EXPECT_EQ(CreaturePan(rdram), 1);
    frame();
    EXPECT_EQ(gate_at(g)[PatrolGate::state], patrol_gate::kClosed);
    EXPECT_EQ(CreaturePan(rdram), 0);
}

// A gate in view queues its two leaves, slid apart by the opening: model `kind` and model 4
// (model 5 for kind 3); decorations queue their model; the floor's tiles are the 8 x 8 map's.
TEST_F(PatrolTest, GatesAndDecorationsInViewQueueTheirModels) {
    const struct {
        uint16_t kind;
        uint32_t second;
    } cases[] = {{0, 4}, {2, 4}, {3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SceneGate(rdram) = 0u;
        const GuestAddr g = gate(kStart, kStart - 100.0f, c.kind);
        gate_at(g)[PatrolGate::state] = patrol_gate::kOpen;
        gate_at(g)[PatrolGate::opening] = 10.0f;
        frame();
        // The comparison covers the order as well: the leaf with the model of the gate's kind is
        // queued first, then the shared one.
        EXPECT_EQ(queued_lists(), (std::vector<GuestAddr>{patrol_test::model_list(c.kind), patrol_test::model_list(c.second)}));
    }
    // Behind the camera: nothing.
    SceneGate(rdram) = 0u;
    gate(kStart, kStart + 100.0f, 0);
    frame();
    EXPECT_TRUE(queued_lists().empty());
    SceneGate(rdram) = 0u;

    // Decorations are an array of records in a row, not a chain, so room is needed for one more
    // than the three shown to hold the end marker.
    const GuestAddr list = alloc(4 * PatrolDecoration::kSize);
    const struct {
        float angle, x, z;
        uint8_t model;
    } decorations[] = {{0.0f, kStart, kStart - 80.0f, 6}, {90.0f, kStart, kStart + 80.0f, 1}, {45.0f, kStart + 20.0f, kStart - 150.0f, 7}};
    for (uint32_t i = 0; i < 3; ++i) {
        const View<PatrolDecoration> d(rdram, list + PatrolDecoration::kSize * i);
        d[PatrolDecoration::angle] = decorations[i].angle;
        d[PatrolDecoration::x] = decorations[i].x;
        d[PatrolDecoration::z] = decorations[i].z;
        d[PatrolDecoration::model] = decorations[i].model;
    }
    // The end of the array is marked in the model byte alone; the other fields of this last record
    // are not set. SceneCreature is the word that holds the array's address.
    View<PatrolDecoration>(rdram, list + PatrolDecoration::kSize * 3)[PatrolDecoration::model] = uint8_t{kDecorationEnd};
    SceneCreature(rdram) = list;
    frame();
    EXPECT_EQ(queued_lists(), (std::vector<GuestAddr>{patrol_test::model_list(6), patrol_test::model_list(7)})) << "the one behind is left out";
    EXPECT_EQ(TileDrawGrid(rdram), peek<uint32_t>(CurrentTileField(rdram)));
    // 8 tiles of 200 units make 1600 units a side, which is the 160 cells of 10 units that the
    // wall map covers.
    EXPECT_FLOAT_EQ(TileDrawWidth(rdram), 200.0f);
    EXPECT_EQ(TileDrawRow(rdram), 8u);
}

// The camera sits behind the avatar at the camera distance, looking along its heading.
TEST_F(PatrolTest, TheCameraLooksAlongTheHeadingFromTheCameraDistance) {
    const struct {
        // The eye lies at the avatar's place plus the distance times the sine of the heading in x
        // and the cosine in z. Heading 90 at distance 10 gives x 405 + 10 with z unchanged, and
        // heading 180 at 5 gives z 405 - 5. Those two values pass through trigonometry, hence the
        // tolerance.
        float heading, distance, ex, ez;
    } cases[] = {{0.0f, 1.0f, kStart, kStart + 1.0f}, {90.0f, 10.0f, kStart + 10.0f, kStart}, {180.0f, 5.0f, kStart, kStart - 5.0f}};
    for (const auto& c : cases) {
        SceneAvatarHeading(rdram) = c.heading;
        SceneCameraDistance(rdram) = c.distance;
        frame();
        const View<SceneLookAtRecord> look = SceneLookAt(rdram);
        EXPECT_FLOAT_EQ(look[SceneLookAtRecord::at(0)], kStart);
        EXPECT_FLOAT_EQ(look[SceneLookAtRecord::at(1)], 40.0f);
        EXPECT_FLOAT_EQ(look[SceneLookAtRecord::at(2)], kStart);
        EXPECT_NEAR(look[SceneLookAtRecord::eye(0)], c.ex, 1e-3) << c.heading;
        EXPECT_NEAR(look[SceneLookAtRecord::eye(2)], c.ez, 1e-3) << c.heading;
        EXPECT_FLOAT_EQ(look[SceneLookAtRecord::eye(1)], 40.0f);
    }
}

// Blue fog brings the near overlay: its list call and its model with the view's matrix.
TEST_F(PatrolTest, TheBlueFogDrawsTheNearOverlay) {
    const struct {
        int16_t pan;
        int32_t blue;
        bool overlay;
    } cases[] = {{0, 0, false}, {1, 128, true}};
    for (const auto& c : cases) {
        CreaturePan(rdram) = c.pan;
        frame();
        EXPECT_EQ(FogColour(rdram, 2), c.blue);
        EXPECT_EQ(FogNear(rdram), 994);
        EXPECT_EQ(FogFar(rdram), 999) << "1000, as the fog call caps it";
        bool call = false, model = false;
        // Walks the display list the frame has just written, one 8-byte command at a time up to
        // the cursor. A first word of 0x06000000 is a call to another list, with its address in
        // the second word. The overlay list is compared as it stands, but the model's address has
        // its top three bits masked off, which turns a cached address into a physical one.
        for (GuestAddr at = kList; at < MainDisplayListCursor(rdram); at += 8) {
            if (peek<uint32_t>(at) == 0x06000000u && peek<uint32_t>(at + 4) == kOverlayList) call = true;
            if (peek<uint32_t>(at) == 0x06000000u && peek<uint32_t>(at + 4) == (kOverlayModel & 0x1FFFFFFFu)) model = true;
        }
        EXPECT_EQ(call, c.overlay);
        EXPECT_EQ(model, c.overlay);
    }
}

// Whatever record word is 0 is skipped: no map (every cell a wall), no lists, no avatar, no
// destinations or messages; the frame keeps the matrix stack and the walk stays put.
TEST_F(PatrolTest, RecordWordsThatAreZeroAreSkipped) {
    const GuestAddr w = walker(kStart, kStart - 100.0f, 0.0f);
    gate(kStart, kStart - 50.0f, 0);
    // The walker and the gate ahead stay in place while the words around them are cleared, so the
    // frame still has things to run and draw but neither a map nor models to do it with.
    CurrentTileField(rdram) = 0u;
    SceneDisplayLists(rdram) = 0u;
    SceneAvatarObject(rdram) = 0u;
    SceneRecord(rdram) = 0u;
    SceneTextTable(rdram) = 0u;
    const int32_t depth = MatrixStackFree(rdram);
    for (int i = 0; i < 5; ++i) frame(0.0f, 80.0f);
    EXPECT_EQ(MatrixStackFree(rdram), depth);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart) << "no map: a wall everywhere";
    EXPECT_TRUE(queued_lists().empty());
    EXPECT_EQ(SceneStep(rdram), kStanding);
    EXPECT_FLOAT_EQ(walker_at(w)[PatrolWalker::z], kStart - 100.0f) << "walled in, the walker only turns";
    walker_at(w)[PatrolWalker::state] = patrol_walker::kFinished;  // no more image loads
    // A marked cell and a return with no tables: warned once, the entry point kept.
    const unsigned long warnings = warning_count();
    // With no degrees left to turn, the next frame ends the about-turn and asks for the
    // destination record of value 4. There is no table to read, so the frame still goes to kAway
    // but must not touch the entry point 9.
    PatrolActionState(rdram) = kTurningBack;
    SceneAuxA(rdram) = 0.0f;
    SceneCellValue(rdram) = 4;
    AreaEntryIndex(rdram) = 9;
    frame();
    EXPECT_EQ(PatrolActionState(rdram), kAway);
    EXPECT_EQ(AreaEntryIndex(rdram), 9);
    PatrolActionState(rdram) = kBack;
    // A timer of 0 makes the walk out end at once, so the message is asked for without a text
    // table. That adds the second of the two warnings counted below.
    SceneTimer(rdram) = 0.0f;
    frame();
    EXPECT_EQ(PatrolActionState(rdram), kFree);
    EXPECT_EQ(warning_count(), warnings + 2);
}

// A list that loops back on itself is cut at 256 records with one warning; the frame ends.
TEST_F(PatrolTest, ListsThatNeverEndAreCut) {
    const GuestAddr a = walker(1000.0f, 1000.0f, 0.0f, patrol_walker::kFinished);
    const GuestAddr b = walker(1010.0f, 1000.0f, 0.0f, patrol_walker::kFinished);
    // Two walkers pointing at each other and a gate pointing at itself give chains without a last
    // record. The array of 300 decorations is longer than the limit of 256 and gets no end marker.
    walker_at(b)[PatrolWalker::next] = a;
    const GuestAddr g = gate(1000.0f, 1400.0f, 0);
    gate_at(g)[PatrolGate::next] = g;
    const GuestAddr list = alloc(PatrolDecoration::kSize * 300);
    for (uint32_t i = 0; i < 300; ++i) poke<float>(list + PatrolDecoration::kSize * i + 4, 3000.0f);
    SceneCreature(rdram) = list;
    const unsigned long warnings = warning_count();
    const int32_t depth = MatrixStackFree(rdram);
    frame();
    // The second frame meets the same endless lists again. The count must still be three, which
    // shows that a warning is not repeated every frame.
    frame();
    EXPECT_EQ(MatrixStackFree(rdram), depth);
    EXPECT_EQ(warning_count(), warnings + 3) << "walkers, gates and decorations, once each";
}

}  // namespace

namespace {

// With the matrix stack full the frame draws and moves nothing and leaves the stack as it is.
TEST_F(PatrolTest, AFullMatrixStackLeavesTheFrameOut) {
    // Pushes until the call returns -1, which is its answer when no matrix is left to hand out.
    while (run(MtxUtil_PushIdentity) != -1) {
    }
    const int32_t depth = MatrixStackFree(rdram);
    // A walk of 5 units is under way and the stick is pushed forward, so a frame that ran even in
    // part would change z or the timer.
    SceneTimer(rdram) = 5.0f;
    frame(0.0f, 80.0f);
    EXPECT_EQ(MatrixStackFree(rdram), depth);
    EXPECT_FLOAT_EQ(SceneAvatarZ(rdram), kStart);
    EXPECT_FLOAT_EQ(SceneTimer(rdram), 5.0f);
}

}  // namespace

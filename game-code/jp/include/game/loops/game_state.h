// The game-wide state words the start-up and the frame loops share: the state flag words, the
// area ids, the event number, the projection start values and the latched pad words.
#ifndef GAME_GAME_STATE_H
#define GAME_GAME_STATE_H

#include "game/kit/guest.h"
#include "game/system/controller.h"

namespace game {

// Eight s16 words from 0x801A8D88, all cleared at start-up; the first four are named.
inline constexpr GlobalArray<int16_t, 8> GameStateWords{0x801A8D88};
inline constexpr Global<int16_t> GameStateFlags{0x801A8D88};
inline constexpr Global<int16_t> AreaTransitionFlags{0x801A8D8A};
inline constexpr Global<int16_t> MenuModeFlags{0x801A8D8C};
inline constexpr Global<int16_t> AreaStateFlags{0x801A8D8E};

namespace game_flag {
inline constexpr int16_t kStarted = 0x0001, kAreaEntryPending = 0x0002, kStatusScreen = 0x0004,
                         kDebugOverlay = 0x0008, kReenterArea = 0x0010, kTextReady = 0x0020,
                         kEventScene = 0x0040, kEventRunning = 0x0080, kCarriedFirst = 0x0100,
                         kTransitionRunning = 0x0400, kNoPause = 0x1000, kDebugMode = 0x4000;
inline constexpr int16_t kInspector = static_cast<int16_t>(0x8000);
}  // namespace game_flag
namespace area_flag {
inline constexpr int16_t kStartBgm = 0x0001, kFadeBgmOut = 0x0002, kForceFade = 0x0800, kNoPause = 0x4000;
inline constexpr int16_t kMenuArea = static_cast<int16_t>(0x8000);
}  // namespace area_flag
inline constexpr int16_t kMenuSkipSave = 0x0010;

// An area is named by an s16 pair kept in two separate words; bit 15 of the first half of
// NextAreaId marks a request.
struct AreaIdWords {
    GuestAddr first, second;
    Ref<int16_t> a(uint8_t* rdram) const { return Ref<int16_t>(rdram, first); }
    Ref<int16_t> b(uint8_t* rdram) const { return Ref<int16_t>(rdram, second); }
    void set(uint8_t* rdram, int16_t x, int16_t y) const {
        a(rdram) = x;
        b(rdram) = y;
    }
    void copy_from(uint8_t* rdram, const AreaIdWords& other) const { set(rdram, other.a(rdram), other.b(rdram)); }
    bool is(uint8_t* rdram, int16_t x, int16_t y) const { return a(rdram) == x && b(rdram) == y; }
};
inline constexpr int16_t kAreaRequest = static_cast<int16_t>(0x8000);
inline constexpr AreaIdWords CurrentAreaId{0x801A7234, 0x801A723C};
inline constexpr AreaIdWords NextAreaId{0x801A7254, 0x801A725C};
inline constexpr AreaIdWords PreviousAreaId{0x801A7274, 0x801A7280};
inline constexpr AreaIdWords ViewRequestAreaId{0x801A8C10, 0x801A8C1C};
inline constexpr AreaIdWords AreaSelectId{0x801A7320, 0x801A7338};
inline constexpr AreaIdWords MenuScreenMode{0x801A72AC, 0x801A72B4};

inline constexpr Global<int16_t> EventNumber{0x801A8C40};
inline constexpr Global<int16_t> PreviousEventNumber{0x801A8C58};
// The key of the event's script: k0, k1, k2, eight bytes apart.
inline constexpr GlobalArray<int16_t, 3, 8> EventScriptKey{0x801A8D70};
inline constexpr int16_t kNoEvent = -2;
inline constexpr int16_t kOpeningEvent = 500;
inline constexpr Global<int32_t> CurrentBgmId{0x801ACC44};
// Type of the resident Process performing the current screen transition, -1 none.
inline constexpr Global<int32_t> AreaTransitionType{0x801A8C34};
inline constexpr int32_t kNoTransition = -1;
inline constexpr int32_t kFadeTransition = 15;
inline constexpr Global<int16_t> AreaViewMode{0x801A721C};
inline constexpr Global<int16_t> AreaWindowStyle{0x801A72D4};
inline constexpr Global<int16_t> AreaExitWord{0x801A7248}, PreviousAreaExitWord{0x801A728C};
inline constexpr Global<int32_t> DebugStartFlag{0x801AA4EC};
inline constexpr Global<uint32_t> BehaviourSyncFlag{0x801806C4};
// The counter the save image carries, and the adjustment the rules add to it when saving.
inline constexpr Global<int32_t> CounterTotal{0x801A70E8};
inline constexpr Global<int32_t> CounterPending{0x801A718C};
// Which of three stick responses the character's pad control uses (0, 1 or 2); saves keep it.
inline constexpr Global<uint8_t> MoveSpeedSetting{0x8018127D};
inline constexpr Global<uint32_t> FrameStartStamp{0x801A30AC};
inline constexpr Global<uint32_t> EventCounter{0x80153DF4};
inline constexpr Global<uint32_t> EventDataBlocks{0x8015D7D8};
inline constexpr Global<uint32_t> EventScriptContext{0x801A3068};

// The transition parameters: fade speed first.
// The transition residents' parameters: the fade's speed, then the screen rectangle and the
// values the frame-rectangle and capture transitions start from.
struct TransitionBlock {
    static constexpr uint32_t kSize = 0x28;
    static constexpr Field<float> fade_speed{0x00};
    static constexpr Field<uint32_t> word_a{0x04}, word_b{0x08}, word_c{0x0C};
    static constexpr Field<int32_t> width{0x10}, height{0x14};
    static constexpr Field<float> start{0x18}, steps{0x1C}, end{0x20};
    static constexpr Field<int32_t> depth{0x24};
};
static_assert(fits<TransitionBlock>(TransitionBlock::depth));
inline constexpr GlobalRecord<TransitionBlock> TransitionParams{0x8015BAF8};
inline constexpr Global<float> TransitionFadeSpeed{TransitionParams.addr};
inline constexpr float kFadeSpeed = 4.0f;
inline constexpr Global<float> TransitionFrameTime{0x8015BB2C}, TransitionCaptureA{0x8015BB34}, TransitionCaptureB{0x8015BB3C};
// Mode of the frame-rectangle transition.
inline constexpr Global<uint32_t> FrameRectTransitionArg{0x800F18E4};
// A fade block's start values (speed, three words, screen size, three floats, depth).
inline void set_transition_start(View<TransitionBlock> t, float speed) {
    t[TransitionBlock::fade_speed] = speed;
    t[TransitionBlock::word_a] = 0u;
    t[TransitionBlock::word_b] = 0u;
    t[TransitionBlock::word_c] = 0u;
    t[TransitionBlock::width] = 320;
    t[TransitionBlock::height] = 168;
    t[TransitionBlock::start] = 0.0f;
    t[TransitionBlock::steps] = 10.0f;
    t[TransitionBlock::end] = 0.0f;
    t[TransitionBlock::depth] = 1000;
}
inline void reset_transition_params(uint8_t* rdram) { set_transition_start(TransitionParams(rdram), kFadeSpeed); }

// Projection start values, read by every frame loop.
inline constexpr Global<float> ProjectionFov{0x801825D0};
inline constexpr Global<int32_t> ProjectionNear{0x8015B334};
inline constexpr Global<int32_t> ProjectionFar{0x8015B33C};
// View start values that area entry and the front end set to 1.0.
inline constexpr Global<float> ViewStartA{0x801A7264}, ViewStartB{0x801A7270}, ViewStartC{0x801A727C};

// The pads as latched once a frame (the frame services' pad latch writes them); pad 0's words
// are also named one by one.
inline constexpr GlobalRecords<ControllerRecord, kControllerCount> LatchedPads{0x801560F0};
inline constexpr Global<uint16_t> LatchedPad0Held{0x801560F4}, LatchedPad0Pressed{0x801560F6},
    LatchedPad0Repeat{0x801560F8}, LatchedPad1Held{0x8015611C};
inline constexpr Global<int32_t> LatchedPad0Absent{0x801560F0};
inline constexpr Global<float> LatchedPad0StickX{0x80156100}, LatchedPad0StickY{0x80156104};

// The message window's wait timer (retraces); 300.0 ends the shown text.
inline constexpr Global<float> MessageWaitTimer{0x80182530};

// The view-change message record other modules post to the main thread.
inline constexpr GuestAddr ModeChangeMessage = 0x8015F7E0u;
inline constexpr int16_t kMsgAreaEntry = 0x20;
inline constexpr int16_t kMsgModeChange = 0x21;

}  // namespace game

#endif

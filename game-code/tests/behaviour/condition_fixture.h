// The character on the frame driver for its condition and choices: its sprite set with a
// two-frame sprite for every motion the tests play (so no motion falls back to the
// substitute), the character thread, the worker's animation step in each frame, and the
// motions started as the frames saw them.
#ifndef GAME_TESTS_BEHAVIOUR_CONDITION_FIXTURE_H
#define GAME_TESTS_BEHAVIOUR_CONDITION_FIXTURE_H

#include <functional>
#include <vector>

#include "behaviour/frame_fixture.h"
#include "game/behaviour/destinations.h"
#include "game/behaviour/requests.h"

class ConditionTest : public FrameTest {
public:
    // Motions with a sprite: ids in `motions`, each with its header attribute.
    struct Motion {
        uint16_t id;
        uint16_t attribute = 0;
        bool boxed = false;  // one long frame with box set 1 (a body box of 20 x 20)
        uint16_t set = 1;    // the sprite set (1: the character's)
        uint16_t frame_flags = 0;  // the flag word of the boxed frame
        int16_t second = 0, third = 0;  // the header's second and third attributes
    };
    static std::vector<Motion> default_motions();

protected:
    using Actor = game::View<game::BehaviourActor>;

    explicit ConditionTest(std::vector<Motion> motions = default_motions()) {
        using namespace game;
        std::vector<Sprite> list;
        for (const Motion& m : motions) {
            const std::vector<sprite_test::Frame> two = {sprite_test::show(1), sprite_test::show(2)};
            sprite_test::Frame long_frame = boxed(1, 1, 200);
            long_frame.flags = m.frame_flags;
            list.push_back({sprite_id(m.set, m.id), m.attribute, 1, m.boxed ? std::vector<sprite_test::Frame>{long_frame} : two, {0, 0}, m.second, m.third});
        }
        sprites(list);
        box_set(1, {{{{-10, -10, 10, 10}}, {}, {}, {}}});
        regions({});
        actor(0, static_cast<int16_t>(kCharacterSpriteSet), 0.0f, 0.0f);
        param(kParamMotionVariant) = int16_t{1};
        for (uint32_t k : {0u, 1u}) param(k) = int16_t{300};
        slot = thread_on(CharacterThread);
        CurrentAreaId.set(rdram, 5, 1);
        // The variant table: row r, column c holds 1000 + 10r + c.
        for (uint32_t r = 0; r < 18; ++r)
            for (uint32_t c = 0; c < 5; ++c) poke<int16_t>(ReactionVariantTable + 10 * r + 2 * c, static_cast<int16_t>(1000 + 10 * r + c));
        poke<int16_t>(PlaceTable, -1);
    }
    static std::vector<Motion> default_motions_list() {
        std::vector<Motion> ms;
        for (uint16_t id : {31, 35, 39, 64, 65, 66, 67, 68, 69, 73, 77, 81, 85, 90, 94, 101, 105, 106, 107, 108, 109, 110, 112, 113, 128, 129, 142, 143,
                            145, 152, 153, 169, 170, 171, 175, 207, 208, 233, 234, 278, 1000, 1010, 1011, 1012, 1013, 1014, 1120, 1121, 1122})
            ms.push_back({id});
        return ms;
    }

    Actor c() { return character(); }
    uint64_t flags() { return c()[game::BehaviourActor::flags]; }
    void set_flags(uint64_t bits) { game::set_actor_flags(c(), bits); }

    // Each frame: the worker's step of the character's animation, the motion start the frame
    // sees (a new start stamp), then the test's own hook.
    void drive(int frames_given, std::function<void(int)> also = nullptr) {
        using namespace game;
        started.clear();
        FrameStartStamp(rdram) = 0xFFFFFFFFu;
        last_stamp = 0xFFFFFFFFu;
        frames.drive(slot, frames_given);
        frames.each_frame = [this, also](int n) {
            const Actor ch = c();
            if (FrameStartStamp(rdram) != last_stamp) {
                last_stamp = FrameStartStamp(rdram);
                started.push_back(ch[BehaviourActor::motion]);
            }
            if (!actor_flag_set(ch, actor_flag::kStepped)) {
                if (run(func_800B2748, {ch.addr_of(BehaviourActor::gfx_objects), ch.addr_of(BehaviourActor::sprites)}) == -1) {
                    set_actor_flags(ch, actor_flag::kAnimationEnded);
                }
            }
            clear_actor_flags(ch, static_cast<uint32_t>(actor_flag::kStepped));
            if (also) also(n);
        };
    }
    // Runs f on the character thread; true when it was still waiting after its frames.
    bool go(recomp_func_t* f, std::initializer_list<game::Arg> args) { return frames.run(rdram, ctx, f, args); }

    // A place record in PlaceTable (ended after it) for the current area, with its place code
    // and fields [3]-[9]; the hit record that names it.
    uint32_t place(int16_t code, std::array<int16_t, 7> fields) {
        using namespace game;
        poke<int16_t>(PlaceTable, CurrentAreaId.a(rdram));
        poke<int16_t>(PlaceTable + 2, CurrentAreaId.b(rdram));
        poke<int16_t>(PlaceTable + 4, code);
        for (uint32_t k = 0; k < 7; ++k) poke<int16_t>(PlaceTable + 6 + 2 * k, fields[k]);
        poke<int16_t>(PlaceTable + 20, -1);
        const uint32_t hit = zeroed(RegionHit::kSize);
        poke<uint8_t>(hit + RegionHit::side.offset, static_cast<uint8_t>(code));
        return hit;
    }

    uint32_t slot = 0;
    uint32_t last_stamp = 0;
    std::vector<uint16_t> started;
};

inline std::vector<ConditionTest::Motion> ConditionTest::default_motions() { return default_motions_list(); }

#endif

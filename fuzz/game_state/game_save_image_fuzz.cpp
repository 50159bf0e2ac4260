// The save image as a Controller Pak note hands it back (any bytes at all): the unpack must
// stay inside the buffer and the state's blocks, answer 0 or 1, and leave a state the pack
// writes back inside the buffer.
//   input: the 6,144 bytes of the image (shorter inputs are padded with zeros).
#include "fuzz_support.h"
#include "game_state_guest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tezo::fuzz::GameStateGuest g;
    static const bool ready = [] {
        game::testing::RuleData rules;
        rules.nodes.clear();
        for (uint32_t k = 0; k < game::testing::RuleData::kNodeRoom; ++k) rules.nodes.push_back({static_cast<int16_t>(k * 2), static_cast<uint8_t>(k % 4)});
        g.use_rule_data(rules);
        g.run(func_8005D150);
        g.run(func_8005F01C);
        return true;
    }();
    (void)ready;
    for (uint32_t i = 0; i < game::kSaveStateBytes; ++i) {
        game::store_byte(g.rdram, tezo::fuzz::GameStateGuest::kImage + i, i < size ? data[i] : 0);
    }
    g.unpack_and_pack();
    return 0;
}

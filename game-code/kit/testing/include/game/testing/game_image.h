// Constants the game image carries in its data (loaded from the ROM at boot), written into
// guest memory for tests: the maths module's doubles and the rotations' factors.
#ifndef GAME_TESTING_GAME_IMAGE_H
#define GAME_TESTING_GAME_IMAGE_H

#include <cstdint>

namespace game::testing {

void write_math_constants(uint8_t* rdram);

}  // namespace game::testing

#endif

// Constants the game image carries in its data (loaded from the ROM at boot), written into
// guest memory for tests: the maths module's doubles, the rotations' factors and the graphics
// objects' constants.
#ifndef GAME_TESTING_GAME_IMAGE_H
#define GAME_TESTING_GAME_IMAGE_H

#include <cstdint>

namespace game::testing {

void write_math_constants(uint8_t* rdram);
// The graphics objects' constants (field of view, projection ratio, clip and scroll limits).
void write_graphics_constants(uint8_t* rdram);

}  // namespace game::testing

#endif

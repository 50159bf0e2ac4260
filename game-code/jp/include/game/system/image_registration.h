// Registration of the program's translated image with the runtime's function lookup. Each
// image library (game_jp, game_en) defines it with its own section table; the game program
// calls it from its static initialisation, so the variant's unit is always linked in.
#ifndef GAME_IMAGE_REGISTRATION_H
#define GAME_IMAGE_REGISTRATION_H

namespace game {

void register_image();

}  // namespace game

#endif

// The English image's section table: the same functions as the Japanese image (the English
// variants at their twins' addresses), its two code sections numbered 0 and 1 and no others.
#ifndef GAME_EN_SECTION_TABLE_H
#define GAME_EN_SECTION_TABLE_H

#include "game/system/section_table.h"

namespace game {

// Entry section (index 0, ROM 0x1000, 0x80000400, 0x50 bytes) and main section (index 1, ROM
// 0x1050, 0x80000450, 0xF1490 bytes, its functions in ascending offset order); 2 sections in all.
ImageSections en_section_table();

}  // namespace game

#endif

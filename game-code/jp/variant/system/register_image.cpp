// The Japanese image's registration: its section table with an overlay table of one empty entry.
#include "game/system/image_registration.h"

#include "game/system/section_table.h"
#include "recomp/overlays.h"

namespace game {

void register_image() {
    static const int32_t overlay_sections_by_index[] = {-1};
    const ImageSections sections = jp_section_table();
    recomp::overlays::register_overlays({sections.code_sections, sections.num_code_sections, sections.total_num_sections},
                                        {overlay_sections_by_index, 1});
}

}  // namespace game

// An area's regions as the area view holds them for the geometry searches: one heap block of
// region records with the end record, hung on layer group 0's first object.
#ifndef GAME_TESTING_AREA_REGIONS_H
#define GAME_TESTING_AREA_REGIONS_H

#include <vector>

#include "game/graphics/gfx_objects.h"
#include "game/graphics/layers.h"
#include "game/kit/guest.h"
#include "game/kit/heap.h"
#include "game/loops/area_views.h"

namespace game::testing {

// Corners, flags (kind in the high byte, 0x3C the side or hotspot number) and the three values
// (kind 0: the shape index, 0xFFFF none, then the exit values).
struct RegionSpec {
    int16_t x0, y0, x1, y1;
    uint16_t flags;
    uint16_t v1 = 0xFFFF, v2 = 0, v3 = 0;
};

// Writes `rs` and the end record into a new heap block and makes it the polygon set of the object
// that layer group 0 starts with (placed at `layer_object` when the group has none yet).
inline GuestAddr write_area_regions(uint8_t* rdram, recomp_context* ctx, const std::vector<RegionSpec>& rs,
                                    GuestAddr layer_object) {
    GuestAddr object = LayerGroups(rdram, 0)[LayerGroup::first];
    if (object == 0) {
        object = layer_object;
        LayerGroups(rdram, 0)[LayerGroup::first] = object;
    }
    const GuestAddr block = heap_alloc(rdram, ctx, AreaPolygon::kSize * static_cast<uint32_t>(rs.size() + 1));
    for (size_t i = 0; i <= rs.size(); ++i) {
        const View<AreaPolygon> r(rdram, block + AreaPolygon::kSize * static_cast<uint32_t>(i));
        const RegionSpec s = i < rs.size() ? rs[i] : RegionSpec{-32768, -32768, 0, 0, 0, 0, 0, 0};
        r[AreaPolygon::h(0)] = s.x0;
        r[AreaPolygon::h(1)] = s.y0;
        r[AreaPolygon::h(2)] = s.x1;
        r[AreaPolygon::h(3)] = s.y1;
        r[AreaPolygon::kind] = s.flags;
        r[AreaPolygon::area1] = s.v1;
        r[AreaPolygon::area2] = s.v2;
        r[AreaPolygon::entry] = s.v3;
    }
    View<GfxObject>(rdram, object)[GfxObject::data144] = block;
    return block;
}

}  // namespace game::testing

#endif

/*
 * Turns a texture and a tile record into JSON seeds, alone and together in an array, since the
 * target also reads array items one by one.
 */
#include "fuzz_support.h"
#include "prism/common/load_records.h"
#include <nlohmann/json.hpp>

void tezo::fuzz::write_seeds(Seeds& seeds) {
    Prism::LoadTexture texture{0x80123456u & 0xFFFFFF, 2, 1, 320};
    Prism::LoadTile tile;
    tile.fmt = 2, tile.siz = 2, tile.line = 8, tile.tmem = 0x100, tile.palette = 3, tile.cms = 2, tile.masks = 5;
    tile.uls = 4, tile.ult = 8, tile.lrs = 124, tile.lrt = 252;
    seeds.add("texture.json", nlohmann::json(texture).dump());
    seeds.add("tile.json", nlohmann::json(tile).dump());
    seeds.add("array.json", nlohmann::json::array({nlohmann::json(texture), nlohmann::json(tile)}).dump());
    // Parses as JSON, so the odd values get as far as the field conversions.
    seeds.add("odd_values.json", std::string_view(R"({"address":-1,"fmt":1e300,"siz":true,"width":65537.9,"line":null})"));
}

#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace Prism {

// The texture image named by the last set-texture-image command.
struct LoadTexture {
    uint32_t address = 0;
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t width = 0;
    bool operator==(const LoadTexture &) const = default;
};

// One tile descriptor as set-tile and set-tile-size fill it (coordinates in 10.2 fixed point).
struct LoadTile {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0;
    uint16_t tmem = 0;
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint16_t uls = 0;
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;
    bool operator==(const LoadTile &) const = default;
};

// A float's integer part for JSON integers written as floats: values beyond the 64-bit range
// saturate (converting them is undefined) and NaN gives 0; callers then cut it to their field.
int64_t integerPart(double v);

void to_json(nlohmann::json &j, const LoadTexture &texture);
void from_json(const nlohmann::json &j, LoadTexture &texture);
void to_json(nlohmann::json &j, const LoadTile &tile);
void from_json(const nlohmann::json &j, LoadTile &tile);

} // namespace Prism

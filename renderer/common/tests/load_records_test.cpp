/*
 * Checks the JSON conversion of the tile and texture load records: a round trip first, then how
 * loosely numbers of other types or sizes are accepted.
 */
#include "prism/common/load_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

namespace Prism {
namespace {

TEST(LoadRecordsTest, RoundTripAndKeyOrder) {
    LoadTile tile{2, 1, 8, 256, 3, 1, 2, 5, 6, 7, 8, 4, 8, 124, 60};
    nlohmann::json j = tile;
    EXPECT_EQ(j.begin().key(), "cms"); // keys come out alphabetically
    EXPECT_EQ(j.size(), 15u);
    EXPECT_EQ(j.get<LoadTile>(), tile);

    LoadTexture texture{0x123456, 2, 3, 320};
    nlohmann::json k = texture;
    // The address is written in decimal: 0x123456 is 1193046.
    EXPECT_EQ(k.dump(), R"({"address":1193046,"fmt":2,"siz":3,"width":320})");
    EXPECT_EQ(k.get<LoadTexture>(), texture);
}

TEST(LoadRecordsTest, LenientReading) {
    EXPECT_EQ(nlohmann::json::object().get<LoadTile>(), LoadTile{});
    // Integers wrap to the field's width: 70000 - 65536 = 4464.
    EXPECT_EQ(nlohmann::json::parse(R"({"uls": 70000})").get<LoadTile>().uls, 4464);
    EXPECT_EQ(nlohmann::json::parse(R"({"fmt": true})").get<LoadTile>().fmt, 1);
    EXPECT_EQ(nlohmann::json::parse(R"({"address": -1})").get<LoadTexture>().address, 0xFFFFFFFFu);
    EXPECT_EQ(nlohmann::json::parse(R"({"width": 12.9})").get<LoadTexture>().width, 12);
    // Floats beyond the 64-bit range saturate before the cut to the field's width; NaN reads as 0.
    EXPECT_EQ(nlohmann::json::parse(R"({"width": 1e300})").get<LoadTexture>().width, 0xFFFF);
    // The saturated 64-bit minimum has only its top bit set, so its low 32 bits are 0.
    EXPECT_EQ(nlohmann::json::parse(R"({"address": -1e300})").get<LoadTexture>().address, 0u);
    // Built in code because JSON text cannot express NaN.
    EXPECT_EQ(nlohmann::json({{"lrs", std::nan("")}}).get<LoadTile>().lrs, 0);
    // Leniency ends at the wrong kind of value: a non-object record or a string in a number field
    // throws.
    EXPECT_THROW(nlohmann::json::parse("[1]").get<LoadTexture>(), nlohmann::json::type_error);
    EXPECT_THROW(nlohmann::json::parse(R"({"fmt": "x"})").get<LoadTile>(), nlohmann::json::type_error);
}

} // namespace
} // namespace Prism

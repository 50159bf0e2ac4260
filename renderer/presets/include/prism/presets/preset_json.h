#pragma once

// The JSON forms the presets share: float vectors as arrays of numbers, and integers that files
// may hold as any kind of number. A preset file is user input: every lookup is checked, and a
// value of the wrong kind raises the JSON library's error to whoever reads the file.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "prism_math/vector.h"

namespace Prism {

using json = nlohmann::json;

namespace PresetJson {

// The member `key` of `object`, or null when it has none. A value that is not an object raises
// the JSON library's type error.
const json *member(const json &object, const char *key);

// Whether a boolean counts as the number 0 or 1 (draw-call keys and masks) or is a type error.
enum class Booleans { Refused, Accepted };

// A number as an unsigned 64-bit integer: unsigned values as they are, negative integers as their
// two's complement, floats in [0, 2^64) by their integer part, other floats saturated (NaN 0).
// Strings, arrays, objects, null (and refused booleans) raise the JSON library's type error.
uint64_t toUnsigned(const json &value, Booleans booleans = Booleans::Refused);
// `toUnsigned` of the member `key`, or `fallback` when the object has none.
uint64_t readUnsigned(const json &object, const char *key, uint64_t fallback, Booleans booleans = Booleans::Refused);
inline uint32_t readUnsigned32(const json &object, const char *key, uint32_t fallback, Booleans booleans = Booleans::Refused) {
    return uint32_t(readUnsigned(object, key, fallback, booleans));
}

// A number as a float; booleans read as 0 and 1. A number no float holds (beyond the largest
// float once rounded, or a NaN or infinity put into a document in memory) raises the JSON
// library's out_of_range error naming `key` when given: a file holding one is refused like a file
// holding a value of the wrong kind, where an infinity read would be written back as null.
float toFloat(const json &value, const char *key = nullptr);
// `toFloat` of the member `key`, or `fallback` when the object has none.
float readFloat(const json &object, const char *key, float fallback);
// The vector form of the member `key`, its elements read by `toFloat`, or `fallback`.
pmath::float3 readFloat3(const json &object, const char *key, const pmath::float3 &fallback);
pmath::float4 readFloat4(const json &object, const char *key, const pmath::float4 &fallback);

} // namespace PresetJson
} // namespace Prism

// Vectors travel as [x, y, z] and [x, y, z, w]; reading takes the first three (four) elements of
// an array of numbers or booleans (each as `PresetJson::toFloat` takes it) and ignores any further
// ones. The math layer stays free of JSON.
namespace nlohmann {
template <> struct adl_serializer<pmath::float3> {
    static void to_json(json &j, const pmath::float3 &v);
    static void from_json(const json &j, pmath::float3 &v);
};
template <> struct adl_serializer<pmath::float4> {
    static void to_json(json &j, const pmath::float4 &v);
    static void from_json(const json &j, pmath::float4 &v);
};
} // namespace nlohmann

#include "prism/presets/preset_json.h"

#include <cmath>
#include <limits>
#include <string>

#include "prism/common/load_records.h"

namespace Prism::PresetJson {

const json *member(const json &object, const char *key) {
    if (!object.is_object()) {
        // The library's own error for a keyed read of a non-object.
        (void)object.at(key);
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

uint64_t toUnsigned(const json &value, Booleans booleans) {
    if (value.is_boolean() && booleans == Booleans::Accepted) return value.get<bool>() ? 1 : 0;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Converting a float outside the target's range is undefined; in range it is exact.
        if (d >= 0.0 && d < 18446744073709551616.0) return uint64_t(d);
        return uint64_t(integerPart(d));
    }
    if (value.is_number_integer() && !value.is_number_unsigned()) return uint64_t(value.get<int64_t>());
    return value.get<uint64_t>();
}

uint64_t readUnsigned(const json &object, const char *key, uint64_t fallback, Booleans booleans) {
    const json *value = member(object, key);
    return value != nullptr ? toUnsigned(*value, booleans) : fallback;
}

float toFloat(const json &value, const char *key) {
    // Integers and booleans always fit; they convert as the JSON library converts them.
    if (!value.is_number_float()) return value.get<float>();
    const double d = value.get<double>();
    constexpr double largest = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two: what rounds to an infinity.
    constexpr double overflow = largest + 0x1p103;
    if (!(std::fabs(d) < overflow)) {
        const std::string number = std::isnan(d) ? "NaN" : std::isinf(d) ? (d > 0 ? "infinity" : "-infinity") : value.dump();
        const std::string where = key != nullptr ? "\"" + std::string(key) + "\" holds " : std::string();
        throw json::out_of_range::create(406, where + number + ", a number outside the range of a float", &value);
    }
    // Converting beyond the largest float is undefined; what rounds down to it is it.
    if (std::fabs(d) > largest) return float(std::copysign(largest, d));
    return float(d);
}

float readFloat(const json &object, const char *key, float fallback) {
    const json *value = member(object, key);
    return value != nullptr ? toFloat(*value, key) : fallback;
}

template <int N> void readVector(const json &j, pmath::vec<float, N> &v, const char *key) {
    // Element by element: a short array leaves what was read before the missing element.
    for (int i = 0; i < N; i++) v[i] = toFloat(j.at(size_t(i)), key);
}

pmath::float3 readFloat3(const json &object, const char *key, const pmath::float3 &fallback) {
    pmath::float3 v = fallback;
    if (const json *value = member(object, key)) readVector(*value, v, key);
    return v;
}

pmath::float4 readFloat4(const json &object, const char *key, const pmath::float4 &fallback) {
    pmath::float4 v = fallback;
    if (const json *value = member(object, key)) readVector(*value, v, key);
    return v;
}

} // namespace Prism::PresetJson

namespace nlohmann {

namespace {
template <int N> void writeVector(json &j, const pmath::vec<float, N> &v) {
    json array = json::array();
    for (int i = 0; i < N; i++) array.push_back(double(v[i]));
    j = std::move(array);
}
template <int N> void readVector(const json &j, pmath::vec<float, N> &v) { Prism::PresetJson::readVector(j, v, nullptr); }
} // namespace

void adl_serializer<pmath::float3>::to_json(json &j, const pmath::float3 &v) { writeVector(j, v); }
void adl_serializer<pmath::float3>::from_json(const json &j, pmath::float3 &v) { readVector(j, v); }
void adl_serializer<pmath::float4>::to_json(json &j, const pmath::float4 &v) { writeVector(j, v); }
void adl_serializer<pmath::float4>::from_json(const json &j, pmath::float4 &v) { readVector(j, v); }

} // namespace nlohmann

#include "prism/presets/preset_json.h"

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

} // namespace Prism::PresetJson

namespace nlohmann {

namespace {
template <int N> void writeVector(json &j, const pmath::vec<float, N> &v) {
    json array = json::array();
    for (int i = 0; i < N; i++) array.push_back(double(v[i]));
    j = std::move(array);
}
template <int N> void readVector(const json &j, pmath::vec<float, N> &v) {
    // Element by element: a short array leaves what was read before the missing element.
    for (int i = 0; i < N; i++) v[i] = j.at(size_t(i)).get<float>();
}
} // namespace

void adl_serializer<pmath::float3>::to_json(json &j, const pmath::float3 &v) { writeVector(j, v); }
void adl_serializer<pmath::float3>::from_json(const json &j, pmath::float3 &v) { readVector(j, v); }
void adl_serializer<pmath::float4>::to_json(json &j, const pmath::float4 &v) { writeVector(j, v); }
void adl_serializer<pmath::float4>::from_json(const json &j, pmath::float4 &v) { readVector(j, v); }

} // namespace nlohmann

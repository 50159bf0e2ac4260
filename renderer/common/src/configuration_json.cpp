#include "prism/common/configuration_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

namespace Prism {
namespace {

using json = nlohmann::json;
using UC = UserConfiguration;

template <typename E, size_t N> struct EnumNames {
    std::array<std::string_view, N> names;

    std::string_view name(E value) const {
        const int32_t i = int32_t(value);
        return (i >= 0 && size_t(i) < N) ? names[size_t(i)] : names[0];
    }
    // A value not in the table, or not a string, reads as the first member.
    E value(const json &j) const {
        if (j.is_string()) {
            const std::string &s = j.get_ref<const std::string &>();
            for (size_t i = 0; i < N; i++) {
                if (s == names[i]) return E(int32_t(i));
            }
        }
        return E(0);
    }
};

constexpr EnumNames<UC::GraphicsAPI, 4> GraphicsAPINames{{"D3D12", "Vulkan", "Metal", "Automatic"}};
constexpr EnumNames<UC::Resolution, 3> ResolutionNames{{"Original", "WindowIntegerScale", "Manual"}};
constexpr EnumNames<UC::Antialiasing, 4> AntialiasingNames{{"None", "MSAA2X", "MSAA4X", "MSAA8X"}};
constexpr EnumNames<UC::Filtering, 3> FilteringNames{{"Nearest", "Linear", "AntiAliasedPixelScaling"}};
constexpr EnumNames<UC::AspectRatio, 3> AspectRatioNames{{"Original", "Expand", "Manual"}};
constexpr EnumNames<UC::Upscale2D, 3> Upscale2DNames{{"Original", "ScaledOnly", "All"}};
constexpr EnumNames<UC::RefreshRate, 3> RefreshRateNames{{"Original", "Display", "Manual"}};
constexpr EnumNames<UC::InternalColorFormat, 3> InternalColorFormatNames{{"Standard", "High", "Automatic"}};
constexpr EnumNames<UC::HardwareResolve, 3> HardwareResolveNames{{"Disabled", "Enabled", "Automatic"}};

// Any JSON number into an int32 field: fractions truncate toward zero and values beyond int32
// clamp, so a huge number in a hand-edited file cannot overflow the conversion.
int32_t toInt32(const json &j) {
    constexpr double low = double(std::numeric_limits<int32_t>::min());
    constexpr double high = double(std::numeric_limits<int32_t>::max());
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        return v > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(v);
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    if (j.is_number_float()) {
        const double v = std::trunc(j.get<double>());
        if (std::isnan(v)) return 0;
        return int32_t(std::clamp(v, low, high));
    }
    throw json::type_error::create(302, std::string("type must be number, but is ") + j.type_name(), &j);
}

template <typename E, size_t N> void readEnum(const json &j, const char *key, const EnumNames<E, N> &table, E &field) {
    if (auto it = j.find(key); it != j.end()) field = table.value(*it);
}

void readInt(const json &j, const char *key, int32_t &field) {
    if (auto it = j.find(key); it != j.end()) field = toInt32(*it);
}

void readDouble(const json &j, const char *key, double &field) {
    if (auto it = j.find(key); it != j.end()) field = it->get<double>();
}

void readBool(const json &j, const char *key, bool &field) {
    if (auto it = j.find(key); it != j.end()) {
        if (!it->is_boolean()) {
            throw json::type_error::create(302, std::string("type must be boolean, but is ") + it->type_name(), &*it);
        }
        field = it->get<bool>();
    }
}

} // namespace

void to_json(json &j, const UserConfiguration &c) {
    j = json::object();
    j["graphicsAPI"] = GraphicsAPINames.name(c.graphicsAPI);
    j["resolution"] = ResolutionNames.name(c.resolution);
    j["displayBuffering"] = c.displayBuffering;
    j["antialiasing"] = AntialiasingNames.name(c.antialiasing);
    j["resolutionMultiplier"] = c.resolutionMultiplier;
    j["downsampleMultiplier"] = c.downsampleMultiplier;
    j["filtering"] = FilteringNames.name(c.filtering);
    j["aspectRatio"] = AspectRatioNames.name(c.aspectRatio);
    j["aspectTarget"] = c.aspectTarget;
    j["extAspectRatio"] = AspectRatioNames.name(c.extAspectRatio);
    j["extAspectTarget"] = c.extAspectTarget;
    j["upscale2D"] = Upscale2DNames.name(c.upscale2D);
    j["threePointFiltering"] = c.threePointFiltering;
    j["refreshRate"] = RefreshRateNames.name(c.refreshRate);
    j["refreshRateTarget"] = c.refreshRateTarget;
    j["internalColorFormat"] = InternalColorFormatNames.name(c.internalColorFormat);
    j["hardwareResolve"] = HardwareResolveNames.name(c.hardwareResolve);
    j["idleWorkActive"] = c.idleWorkActive;
    j["developerMode"] = c.developerMode;
}

void from_json(const json &j, UserConfiguration &c) {
    if (!j.is_object()) {
        throw json::type_error::create(302, std::string("type must be object, but is ") + j.type_name(), &j);
    }
    UserConfiguration r;
    readEnum(j, "graphicsAPI", GraphicsAPINames, r.graphicsAPI);
    readEnum(j, "resolution", ResolutionNames, r.resolution);
    readInt(j, "displayBuffering", r.displayBuffering);
    readEnum(j, "antialiasing", AntialiasingNames, r.antialiasing);
    readDouble(j, "resolutionMultiplier", r.resolutionMultiplier);
    readInt(j, "downsampleMultiplier", r.downsampleMultiplier);
    readEnum(j, "filtering", FilteringNames, r.filtering);
    readEnum(j, "aspectRatio", AspectRatioNames, r.aspectRatio);
    readDouble(j, "aspectTarget", r.aspectTarget);
    readEnum(j, "extAspectRatio", AspectRatioNames, r.extAspectRatio);
    readDouble(j, "extAspectTarget", r.extAspectTarget);
    readEnum(j, "upscale2D", Upscale2DNames, r.upscale2D);
    readBool(j, "threePointFiltering", r.threePointFiltering);
    readEnum(j, "refreshRate", RefreshRateNames, r.refreshRate);
    readInt(j, "refreshRateTarget", r.refreshRateTarget);
    readEnum(j, "internalColorFormat", InternalColorFormatNames, r.internalColorFormat);
    readEnum(j, "hardwareResolve", HardwareResolveNames, r.hardwareResolve);
    readBool(j, "idleWorkActive", r.idleWorkActive);
    readBool(j, "developerMode", r.developerMode);
    c = r;
}

bool ConfigurationJSON::write(const UserConfiguration &configuration, std::ostream &stream) {
    json root;
    root["configuration"] = configuration;
    stream << root.dump(4) << std::endl;
    return !stream.bad();
}

bool ConfigurationJSON::read(UserConfiguration &configuration, std::istream &stream) {
    try {
        json root;
        // One value; whatever follows it is left unread.
        stream >> root;
        if (!root.is_object()) {
            throw json::type_error::create(302, std::string("type must be object, but is ") + root.type_name(), &root);
        }
        UserConfiguration result;
        if (auto it = root.find("configuration"); it != root.end()) result = it->get<UserConfiguration>();
        configuration = result;
        return !stream.bad();
    } catch (const json::exception &e) {
        std::fprintf(stderr, "JSON parsing error: %s\n", e.what());
        configuration = UserConfiguration();
        return false;
    }
}

} // namespace Prism

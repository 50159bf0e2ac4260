#include "prism/common/load_records.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace Prism {

namespace {

// Missing keys read as 0; present values are taken as integers and cut to the field's width.
template <typename T> void readField(const nlohmann::json &j, const char *key, T &field) {
    if (!j.is_object()) {
        throw nlohmann::json::type_error::create(302, "type must be object, but is " + std::string(j.type_name()), &j);
    }
    const auto it = j.find(key);
    if (it == j.end()) {
        field = 0;
        return;
    }
    if (it->is_boolean()) {
        field = T(it->get<bool>() ? 1 : 0);
    } else if (it->is_number_float()) {
        field = T(integerPart(it->get<double>()));
    } else if (it->is_number_unsigned()) {
        field = T(it->get<uint64_t>());
    } else {
        field = T(it->get<int64_t>());
    }
}

} // namespace

int64_t integerPart(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (v < -9223372036854775808.0) {
        return INT64_MIN;
    }
    return int64_t(v);
}

void to_json(nlohmann::json &j, const LoadTexture &t) {
    j["address"] = t.address;
    j["fmt"] = t.fmt;
    j["siz"] = t.siz;
    j["width"] = t.width;
}

void from_json(const nlohmann::json &j, LoadTexture &t) {
    readField(j, "address", t.address);
    readField(j, "fmt", t.fmt);
    readField(j, "siz", t.siz);
    readField(j, "width", t.width);
}

void to_json(nlohmann::json &j, const LoadTile &t) {
    j["fmt"] = t.fmt;
    j["siz"] = t.siz;
    j["line"] = t.line;
    j["tmem"] = t.tmem;
    j["palette"] = t.palette;
    j["cms"] = t.cms;
    j["cmt"] = t.cmt;
    j["masks"] = t.masks;
    j["maskt"] = t.maskt;
    j["shifts"] = t.shifts;
    j["shiftt"] = t.shiftt;
    j["uls"] = t.uls;
    j["ult"] = t.ult;
    j["lrs"] = t.lrs;
    j["lrt"] = t.lrt;
}

void from_json(const nlohmann::json &j, LoadTile &t) {
    readField(j, "fmt", t.fmt);
    readField(j, "siz", t.siz);
    readField(j, "line", t.line);
    readField(j, "tmem", t.tmem);
    readField(j, "palette", t.palette);
    readField(j, "cms", t.cms);
    readField(j, "cmt", t.cmt);
    readField(j, "masks", t.masks);
    readField(j, "maskt", t.maskt);
    readField(j, "shifts", t.shifts);
    readField(j, "shiftt", t.shiftt);
    readField(j, "uls", t.uls);
    readField(j, "ult", t.ult);
    readField(j, "lrs", t.lrs);
    readField(j, "lrt", t.lrt);
}

} // namespace Prism

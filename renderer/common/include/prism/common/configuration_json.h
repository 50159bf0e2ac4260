#pragma once

// The file form of the user configuration: {"configuration": {...}} with one member a field,
// enumerations as their member names.

#include "prism/common/user_configuration.h"

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>

namespace Prism {

struct ConfigurationJSON {
    // Pretty-printed with four spaces, then a newline. False when the stream went bad.
    static bool write(const UserConfiguration &configuration, std::ostream &stream);
    // Reads one JSON value; what follows it is ignored. On any error prints "JSON parsing error"
    // with the parser's message, resets the configuration to the defaults and returns false.
    static bool read(UserConfiguration &configuration, std::istream &stream);
};

void to_json(nlohmann::json &j, const UserConfiguration &configuration);
void from_json(const nlohmann::json &j, UserConfiguration &configuration);

} // namespace Prism

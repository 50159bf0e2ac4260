// Names of files inside a texture pack, as a pack database or the developer tools give them.
#pragma once

#include <optional>
#include <string>

namespace Prism {

// The name with '\' turned into '/', or nothing when it is absolute or climbs out of the pack
// root by its own ".." components. Where symbolic links inside the pack lead is the file
// system's business, not this check's.
std::optional<std::string> packRelativePath(const std::string &name);

} // namespace Prism

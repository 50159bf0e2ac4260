// Renderer configuration files of any text: a read either fails back to the defaults, or gives a
// configuration that, validated, writes and reads back as itself.
#include "fuzz_support.h"

#include "prism/common/configuration_json.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

bool same(const Prism::UserConfiguration &a, const Prism::UserConfiguration &b) {
    std::ostringstream x, y;
    Prism::ConfigurationJSON::write(a, x);
    Prism::ConfigurationJSON::write(b, y);
    return x.str() == y.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    Prism::UserConfiguration config;
    if (!Prism::ConfigurationJSON::read(config, in)) {
        if (!same(config, Prism::UserConfiguration())) std::abort();
        return 0;
    }
    config.validate();
    std::stringstream file;
    if (!Prism::ConfigurationJSON::write(config, file)) std::abort();
    Prism::UserConfiguration back;
    if (!Prism::ConfigurationJSON::read(back, file)) std::abort();
    if (!same(config, back)) std::abort();
    back.validate();
    if (!same(config, back)) std::abort();
    return 0;
}

/*
 * Starts the configuration corpus with defaults printed by the program's own writer, so that seed
 * follows format changes, and two handwritten texts holding extreme, fractional or mistyped values
 * and trailing text.
 */
#include "fuzz_support.h"

#include "prism/common/configuration_json.h"

#include <sstream>

void tezo::fuzz::write_seeds(Seeds &seeds) {
    std::ostringstream defaults;
    Prism::ConfigurationJSON::write(Prism::UserConfiguration(), defaults);
    seeds.add("defaults.json", std::string_view(defaults.str()));
    seeds.add("odd.json", std::string_view(R"({"configuration":{"refreshRateTarget":1e300,"displayBuffering":1.9,"graphicsAPI":"vulkan",)"
                                           R"("aspectTarget":-5,"developerMode":true}} tail)"));
    seeds.add("wrong.json", std::string_view(R"({"configuration":{"resolutionMultiplier":"2"}})"));
}

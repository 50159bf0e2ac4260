#include "scenario_registry.h"

#include <cstdio>
#include <cstdlib>

namespace harness {
namespace {

std::map<std::string, ScenarioFactory>& registry() {
    static std::map<std::string, ScenarioFactory> registered;
    return registered;
}

}  // namespace

const std::map<std::string, ScenarioFactory>& scenarios() { return registry(); }

bool register_scenario(const char* name, ScenarioFactory factory) {
    if (!registry().emplace(name, factory).second) {
        // Registration runs before main: end here, before any scenario can run under this name.
        std::fprintf(stderr, "harness: two scenarios are named \"%s\"\n", name);
        std::fflush(stderr);
        std::_Exit(2);
    }
    return true;
}

}  // namespace harness

// The scenarios the harness program holds, by name. Two scenarios of one name are a fatal error
// when the program starts: a test must never run another scenario's code.
#ifndef HARNESS_SCENARIO_REGISTRY_H
#define HARNESS_SCENARIO_REGISTRY_H

#include "harness.h"

#include <map>
#include <string>

namespace harness {

const std::map<std::string, ScenarioFactory>& scenarios();

}  // namespace harness

#endif

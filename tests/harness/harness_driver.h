// Runs the harness program on one scenario in a fresh configuration directory and collects
// its exit status and output (stdout and stderr together).
#ifndef TEZO_HARNESS_DRIVER_H
#define TEZO_HARNESS_DRIVER_H

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace harness {

struct RunResult {
    int exit_status = -1;  // -1 when killed by a signal
    int signal = 0;
    std::string output;
    std::filesystem::path config_dir;

    bool contains(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// A temporary directory removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct RunOptions {
    std::vector<std::pair<std::string, std::string>> env;  // added to the inherited environment
    std::vector<std::string> args;                         // replaces the scenario argument when set
    std::filesystem::path program;                         // the harness program; empty: tezo-harness
};

// The harness program linked with the English image (tezo-harness-en), for its scenarios.
std::filesystem::path english_harness_program();

// Runs `tezo-harness <scenario>` with TEZO_CONFIG_DIR=config_dir.
RunResult run_scenario(const std::string& scenario, const std::filesystem::path& config_dir,
                       const RunOptions& options = {});

// Runs a scenario drawn on the shell's window as the window tests do: the validation layer on,
// with its synchronisation checks when asked (read from the environment when the program makes
// its instance), the dummy audio driver and its pictures written to `output_dir`. The Vulkan
// driver is unloaded at exit, so its leaks carry no library name to suppress: the leak check is
// off. A non-empty `display` names the X server to use (a test's own) in place of the run's.
RunResult run_window_scenario(const std::string& scenario, const std::filesystem::path& config_dir,
                              const std::string& output_dir, bool synchronisation, const std::string& display = {});

std::filesystem::path harness_program();

}  // namespace harness

#endif

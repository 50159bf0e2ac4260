/*
 * Runs a harness program as a child process with stdout and stderr joined on one pipe, reads that
 * pipe to its end, then reaps the child and splits its wait status into exit code or signal. The
 * window variant just prepares environment entries and goes through the same path.
 */
#include "harness_driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

std::filesystem::path harness_program() { return TEZO_HARNESS_PROGRAM; }

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "tezo-harness-XXXXXX").string();
    // mkdtemp overwrites the six X's inside templ, so the path is taken from the string after the
    // call.
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing, which
    // inside a destructor would end the test program.
    std::filesystem::remove_all(path_, ec);
}

RunResult run_window_scenario(const std::string& scenario, const std::filesystem::path& config_dir,
                              const std::string& output_dir, bool synchronisation, const std::string& display) {
    RunOptions options;
    options.env = {{"TEZO_VULKAN_VALIDATION", "1"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"ASAN_OPTIONS", "detect_leaks=0"},
                   {"HARNESS_OUTPUT_DIR", output_dir}};
    if (synchronisation) {
        options.env.emplace_back("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT");
    }
    if (!display.empty()) options.env.emplace_back("DISPLAY", display);
    return run_scenario(scenario, config_dir, options);
}

std::filesystem::path english_harness_program() { return TEZO_HARNESS_EN_PROGRAM; }

RunResult run_scenario(const std::string& scenario, const std::filesystem::path& config_dir, const RunOptions& options) {
    RunResult result;
    result.config_dir = config_dir;
    int fds[2];
    // With O_CLOEXEC the raw pipe ends vanish at execv, while the dup2 copies on descriptors 1 and
    // 2 lack the flag and survive.
    if (pipe2(fds, O_CLOEXEC) != 0) return result;

    std::vector<std::string> args{(options.program.empty() ? harness_program() : options.program).string()};
    if (options.args.empty())
        args.push_back(scenario);
    else
        args.insert(args.end(), options.args.begin(), options.args.end());

    const pid_t pid = fork();
    if (pid < 0) {
        // Not started is not a pass: no exit status, and the reason in the output.
        close(fds[0]);
        close(fds[1]);
        result.output = std::string("fork failed: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        setenv("TEZO_CONFIG_DIR", config_dir.c_str(), 1);
        setenv("TEZO_NO_MESSAGE_BOX", "1", 1);
        // Set after the fork, so the caller's environment stays unchanged; coming last, these
        // entries can override the two above.
        for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached when execv fails; _exit skips the exit handlers and stdio buffers inherited from
        // the parent.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never report end of file.
    close(fds[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid) return result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace harness

// Running a program from a test: arguments, environment, working directory, captured output.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace launcher_test {

struct ProcessResult {
    int status = -1;   // exit status, or 128 + signal
    std::string out;   // standard output
    std::string err;   // standard error
    bool timed_out = false;
};

struct ProcessOptions {
    std::filesystem::path cwd;                                // empty: the test's own
    std::map<std::string, std::optional<std::string>> env;    // nullopt removes a variable
    std::chrono::milliseconds timeout{120000};  // only a failing run reaches it
    std::filesystem::path stdout_file;           // set: the child's stdout goes there
};

// The test's environment without HOME, DISPLAY and any TEZO_* variable, then `options.env`.
std::vector<std::string> child_environment(const ProcessOptions& options);

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A program started in the background; killed and reaped when dropped.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& options);
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    ~BackgroundProcess();

    int pid() const { return pid_; }
    // Exit status when the process has ended within `wait`, else nullopt.
    std::optional<int> wait_for_exit(std::chrono::milliseconds wait);
    std::string stderr_text() const;

private:
    int pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path err_file_;
};

// A fresh folder under the temporary directory, removed with everything in it when dropped.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Every name in a folder, sorted.
std::vector<std::string> list_names(const std::filesystem::path& folder);

} // namespace launcher_test

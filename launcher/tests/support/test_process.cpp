/*
 * Starts child programs for tests with a controlled environment and collects their exit status and
 * output. run_process waits for the result, reading both pipes until they close or the deadline
 * kills the child. BackgroundProcess leaves the child running, keeps its stderr in a temporary
 * file and reaps it in wait_for_exit or the destructor. Both pass through child_environment, fork,
 * exec_child and decode_status, so environment and status codes mean the same in either. TempDir
 * and list_names help with the files such programs leave behind.
 */
#include "test_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace launcher_test {

namespace {

// Follows the shell convention: a child ended by SIGKILL, signal 9, gives 137. A program that
// itself exits with 137 cannot be told apart from that.
int decode_status(int raw)
{
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    if (WIFSIGNALED(raw)) {
        return 128 + WTERMSIG(raw);
    }
    return -1;
}

// Runs only in the forked child and never returns. It leaves through _exit so the child does not
// flush stdio buffers or run exit handlers copied from the test. Status 126 means the setup failed
// and 127 that the program could not be started.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                             const std::filesystem::path& cwd)
{
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
        _exit(126);
    }
    // The arrays borrow pointers from the strings in argv and env, which outlive the execve call.
    // execve does no PATH search, so argv[0] must be a path, and a relative one is resolved after
    // the chdir.
    std::vector<char*> args, envp;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    ::execve(args[0], args.data(), envp.data());
    _exit(127);
}

} // namespace

// Inherited variables are filtered first and options.env is applied last, so a test can put HOME
// or a TEZO_ variable back on purpose. The map keeps one entry per name, in sorted order.
std::vector<std::string> child_environment(const ProcessOptions& options)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Only the first equals sign splits the entry, so a value may contain more of them.
        const auto eq = entry.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string name = entry.substr(0, eq);
        if (name == "HOME" || name == "DISPLAY" || name.rfind("TEZO_", 0) == 0) {
            continue;
        }
        vars[name] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : options.env) {
        if (value) {
            vars[name] = *value;
        } else {
            vars.erase(name);
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) {
        out.push_back(name + "=" + value);
    }
    return out;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    const std::vector<std::string> env = child_environment(options);
    int out_pipe[2], err_pipe[2];
    // Close-on-exec drops the original pipe ends when the program starts. The copies dup2 makes on
    // 1 and 2 do not carry the flag and stay open.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        if (!options.stdout_file.empty()) {
            // There is no O_CREAT or O_TRUNC, so the target must already exist. The captured out
            // string then stays empty.
            const int fd = ::open(options.stdout_file.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
        }
        exec_child(argv, env, options.cwd);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The parent has closed its write ends by now; otherwise the reads below would never see end
    // of file.
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    // Both streams are drained in one loop, so a child that fills one pipe is not left blocked
    // while the test waits on the other.
    while (open_fds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up also leads to a read, since data may still be waiting in the pipe; the end
            // is known only when read returns 0.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[4096];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
                } else {
                    ::close(fds[i].fd);
                    // poll ignores negative descriptors, so the closed stream drops out while the
                    // other goes on.
                    fds[i].fd = -1;
                    --open_fds;
                }
            }
        }
    }
    // Closes what is still open when the loop was left early, as after a timeout.
    for (auto& f : fds) {
        if (f.fd >= 0) {
            ::close(f.fd);
        }
    }
    // The child is reaped on every path through here. After a timeout the SIGKILL usually shows as
    // 137 beside timed_out.
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    result.status = decode_status(raw);
    return result;
}

// Stderr goes to a file, so the child cannot block on a full pipe and the text can be read while
// it runs. Of the options, only env and cwd take effect here.
BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    const std::vector<std::string> env = child_environment(options);
    char name[] = "/tmp/launcher-test-stderr-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    err_file_ = name;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fd, 2);
        exec_child(argv, env, options.cwd);
    }
    ::close(fd);
}

BackgroundProcess::~BackgroundProcess()
{
    // Once status_ is set the child has been reaped and its pid may belong to another process, so
    // it must not be signalled again.
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove(err_file_, ec);
}

std::optional<int> BackgroundProcess::wait_for_exit(std::chrono::milliseconds wait)
{
    // A child can be reaped only once, so the stored status answers later calls.
    if (status_) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The status is checked at least once, even with a wait of zero. After that it is polled every
    // 10 ms, so the call can overrun its limit slightly.
    do {
        int raw = 0;
        const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            status_ = decode_status(raw);
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// Reopens the file on each call and returns what has been written so far, or an empty string when
// it cannot be opened.
std::string BackgroundProcess::stderr_text() const
{
    std::string text;
    if (std::FILE* f = std::fopen(err_file_.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
        }
        std::fclose(f);
    }
    return text;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tezo-launcher-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> list_names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace launcher_test

/*
 * Finds the path of the running program, and starts a program with one environment variable
 * changed. run_and_wait blocks its caller until the child ends, then turns the wait status into a
 * single number.
 */
#include "os/relaunch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace ivelorn::os {

Result<std::string> current_executable() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path short without an error, so a completely filled buffer counts as a
    // failure too.
    if (n <= 0 || size_t(n) >= path.size()) {
        return Error{"cannot find the running executable", {std::strerror(errno)}};
    }
    path.resize(size_t(n));
    return path;
}

Result<int> run_and_wait(const std::string& exe, const std::vector<std::string>& args,
                         std::string_view name, std::string_view value) {
    // These pointers lead into `args`, and those in envp into environ and `entry`, so the strings
    // must stay unchanged until posix_spawn returns.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The environment as it is, with our variable replaced or added.
    const std::string prefix = std::string(name) + "=";
    const std::string entry = prefix + std::string(value);
    std::vector<char*> envp;
    // The prefix includes the "=", so replacing FOO drops "FOO=1" but keeps "FOOBAR=1".
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) envp.push_back(*e);
    }
    envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data());
    // posix_spawn returns its error number instead of setting errno.
    if (rc != 0) return Error{"cannot start " + exe, {std::strerror(rc)}};

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handled here can interrupt the wait while the child still runs, so EINTR means
        // wait again.
        if (errno != EINTR) return Error{"cannot wait for " + exe, {std::strerror(errno)}};
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return Error{"cannot read the exit status of " + exe, {}};
}

}  // namespace ivelorn::os

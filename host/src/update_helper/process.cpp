/*
 * Runs one program to its end and gathers what it prints. The child's output goes into a pipe,
 * which the parent reads to end of file before it collects the exit status. That order matters: a
 * child that fills the pipe would block forever if the parent waited for it first.
 */
#include "update_helper/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestora::update_helper {

ProcessResult run_process(const std::vector<std::string>& argv) {
    ProcessResult result;
    if (argv.empty()) {
        result.error = "no program given";
        return result;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A tool that asks a question reads end of file here instead of waiting for an answer.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made as descriptor 1 survives the exec; both original pipe ends are close-on-exec
    // and vanish.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Nothing of the caller's environment: the tools see a plain root shell's.
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char frontend[] = "DEBIAN_FRONTEND=noninteractive";
    char lang[] = "LC_ALL=C.UTF-8";
    char* env[] = {path, frontend, lang, nullptr};

    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end had to be closed by now, or the read loop would never see end of
    // file.
    if (err != 0) {
        ::close(out[0]);
        result.error = "cannot run " + argv[0] + ": " + std::strerror(err);
        return result;
    }
    char buf[4096];
    while (true) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else {
        result.error = argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

}  // namespace vestora::update_helper

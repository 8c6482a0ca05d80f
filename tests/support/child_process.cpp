/*
 * Forks the test process and turns the way the child ended into a plain result. RunInChild waits
 * for the child it starts, whereas a caller of StartChild has to reap the child itself, for
 * instance with KillChild.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvid::test {

pid_t StartChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice. The mask turns a result of -1 into 255, which RunInChild
    // maps back to -1.
    if (pid == 0) _exit(fn() & 0xFF);
    return pid;
}

int RunInChild(const std::function<int()>& fn) {
    const pid_t pid = StartChild(fn);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

bool KillChild(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int RunWithFileSizeLimit(unsigned long bytes, const std::function<int()>& fn) {
    return RunInChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { bytes, bytes };
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 255;
        return fn();
    });
}

}  // namespace corvid::test

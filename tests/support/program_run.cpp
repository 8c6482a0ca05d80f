/*
 * Starts a program with posix_spawn and reads its output from one pipe to the end before waiting
 * for it to exit. An empty argument list, a missing pipe or a failed spawn leaves the result at
 * status -1 with no output. posix_spawn does not search PATH, so the lookup here supplies the full
 * path.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace corvid::test {

TProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const TProgramRunOptions& options) {
    TProgramRun run;
    int pipeFds[2];
    if (argv.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.OutputFile != nullptr)
        posix_spawn_file_actions_addopen(&actions, 1, options.OutputFile, O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // The dup2 copies lack O_CLOEXEC and survive exec, while the pipe's own descriptors close
    // there.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!options.Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.Folder.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With a write end still open in the parent, read would never report the end.
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        // Read before waitpid: a child blocked on a full pipe would never exit.
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            run.Output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    }
    close(pipeFds[0]);
    return run;
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr && *path != 0 ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t from = 0; from <= folders.size();) {
        // The last entry has no colon, so npos becomes the length: "/bin:/sbin" gives 0 to 4, then
        // 5 to 10, and from = 11 ends the loop.
        const std::size_t end = std::min(folders.find(':', from), folders.size());
        const std::string candidate = folders.substr(from, end - from) + "/" + name;
        if (end > from && access(candidate.c_str(), X_OK) == 0) return candidate;
        from = end + 1;
    }
    return {};
}

}  // namespace corvid::test

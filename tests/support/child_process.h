#pragma once
// Runs a piece of a test in a child process, for faults a test cannot survive in its own process: a
// file size limit, a kill -9 part way through a write.

#include <sys/types.h>

#include <functional>

namespace corvid::test {

// Runs `fn` in a child and returns its result (0 to 254), or -1 when the child did not end by itself.
int RunInChild(const std::function<int()>& fn);

// Starts `fn` in a child and returns its process id at once (the child exits with fn's result).
pid_t StartChild(const std::function<int()>& fn);
// Kills the child with SIGKILL (when it still runs) and waits for it; true when the kill ended it.
bool KillChild(pid_t pid);

// Runs `fn` in a child whose files may grow to `bytes` at most (RLIMIT_FSIZE): a write past that
// fails as on a full file system (SIGXFSZ is ignored there, so the write returns EFBIG).
int RunWithFileSizeLimit(unsigned long bytes, const std::function<int()>& fn);

}  // namespace corvid::test

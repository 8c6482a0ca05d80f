/*
 * Makes a sparse image file in a temporary folder, formats it with the mkfs of the chosen type and
 * mounts it through a loop device, each step needing the one before. Lack of root, a failed mkfs
 * or a refused mount ends the constructor early with a reason kept and nothing mounted, while
 * trouble with the folder or the image throws. The destructor unmounts first and then deletes the
 * folder, which also clears up after a constructor that stopped early.
 */
#include "tests/support/scratch_file_system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace corvid::test {

namespace fs = std::filesystem;

int RunProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp looks the name up on PATH and returns an error number rather than setting
    // errno.
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

ScratchFileSystem::ScratchFileSystem(const std::string& type, const std::vector<std::string>& options) {
    if (geteuid() != 0) {
        m_why = "mounting a " + type + " file system needs root";
        return;
    }
    std::string base = (fs::temp_directory_path() / "corvid-fs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so base holds the real name afterwards.
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    m_folder = base;
    const std::string image = m_folder + "/image";
    const std::string mountPoint = m_folder + "/mnt";
    fs::create_directory(mountPoint);
    // XFS wants at least 300 MB; the file is sparse, so it costs what is written.
    {
        const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // 320 << 20 is 335,544,320 bytes.
        if (fd < 0 || ftruncate(fd, 320LL << 20) != 0) throw std::runtime_error("cannot make " + image);
        close(fd);
    }
    std::vector<std::string> make = type == "xfs"
                                        ? std::vector<std::string>{"mkfs.xfs", "-q", "-m", "reflink=1"}
                                    : type == "ext4" ? std::vector<std::string>{"mkfs.ext4", "-q", "-F"}
                                                     : std::vector<std::string>{"mkfs." + type, "-q"};
    // The image goes last, after the caller's options, as mkfs expects its device there.
    make.insert(make.end(), options.begin(), options.end());
    make.push_back(image);
    if (RunProgram(make) != 0) {
        m_why = make[0] + " is missing or failed (apt-get install xfsprogs btrfs-progs)";
        return;
    }
    if (RunProgram({"mount", "-o", "loop", image, mountPoint}) != 0) {
        m_why = "mounting a loop file is not allowed here";
        return;
    }
    m_mounted = true;
    // Stays empty unless the mount succeeded.
    m_root = mountPoint + "/";
}

ScratchFileSystem::~ScratchFileSystem() {
    // Detached: a file a test still holds open must not keep the mount (and its loop device) alive.
    if (m_mounted) umount2(m_root.c_str(), MNT_DETACH);
    std::error_code ec;
    // Empty when the constructor stopped for lack of root, before a folder was made.
    if (!m_folder.empty()) fs::remove_all(m_folder, ec);
}

}  // namespace corvid::test

// Prints, for every regular file under a folder, where its bytes lie on the device: one line
// "<extents>\t<path>", the extents as "physical+length" pieces after joining the pieces that follow
// each other on the device. Files that share all their storage (reflinked) print the same extents;
// bench/run_reclaim.sh groups them so. An empty file, or one whose extents cannot be read, prints
// "-". Uses FIEMAP after writing out what the file system still caches.
//
// Usage: bench_shared_extents FOLDER

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Piece {
    std::uint64_t physical = 0, length = 0;
};

// The file's storage in file order, pieces that continue each other on the device joined. Empty
// when FIEMAP fails or the file has none.
std::vector<Piece> Storage(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    constexpr std::uint32_t kBatch = 512;
    std::vector<unsigned char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::vector<Piece> pieces;
    std::uint64_t start = 0;
    std::uint32_t flags = FIEMAP_FLAG_SYNC;
    for (bool last = false; !last;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = flags;
        map->fm_extent_count = kBatch;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) break;
        flags = 0;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            if (!pieces.empty() && pieces.back().physical + pieces.back().length == e.fe_physical)
                pieces.back().length += e.fe_length;
            else
                pieces.push_back({e.fe_physical, e.fe_length});
            last = (e.fe_flags & FIEMAP_EXTENT_LAST) != 0;
            start = e.fe_logical + e.fe_length;
        }
    }
    close(fd);
    return pieces;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bench_shared_extents FOLDER\n";
        return 2;
    }
    std::error_code ec;
    std::string line;
    for (auto it = std::filesystem::recursive_directory_iterator(argv[1], ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const std::string path = it->path().string();
        line.clear();
        for (const Piece& p : Storage(path.c_str())) {
            if (!line.empty()) line += ',';
            line += std::to_string(p.physical) + '+' + std::to_string(p.length);
        }
        std::cout << (line.empty() ? "-" : line) << '\t' << path << '\n';
    }
    if (ec) {
        std::cerr << "bench_shared_extents: " << argv[1] << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}

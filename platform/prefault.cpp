#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace corvid {

void PrefaultForWrite(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Below a few pages a fault each is as cheap as the call.
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto* const begin = static_cast<char*>(data);
    const std::size_t head = (page - reinterpret_cast<std::uintptr_t>(begin) % page) % page;
    if (bytes < head + 4 * page) return;
    // Memory the allocator holds and that is present already costs nothing more here.
    (void)::madvise(begin + head, (bytes - head) / page * page, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace corvid

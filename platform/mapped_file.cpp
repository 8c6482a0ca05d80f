/*
 * Takes type, size and pages from one open descriptor, so a path renamed meanwhile cannot mix two
 * files, and hands the mapping to an object whose destructor releases it.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace corvid {

std::unique_ptr<TMappedFile> TMappedFile::Open(const std::string& path, int& error) {
    error = 0;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open.
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.IsOpen()) {
        // Saved before the return, since closing fd on the way out may change errno.
        error = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        error = errno;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
        return nullptr;
    }
    // mmap rejects a length of 0, so an empty file gets a null pointer, which the destructor
    // skips.
    if (st.st_size == 0) return std::unique_ptr<TMappedFile>(new TMappedFile(nullptr, 0));
    const auto size = static_cast<std::size_t>(st.st_size);
    // The mapping stays valid after fd is closed.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (data == MAP_FAILED) {
        error = errno;
        return nullptr;
    }
    return std::unique_ptr<TMappedFile>(new TMappedFile(data, size));
}

TMappedFile::~TMappedFile() {
    if (m_data) ::munmap(m_data, m_size);
}

}  // namespace corvid

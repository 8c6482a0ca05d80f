#include "platform/unique_fd.h"

#include <unistd.h>

namespace corvid {

TUniqueFd& TUniqueFd::operator=(TUniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
}

void TUniqueFd::Reset(int fd) {
    // The descriptor is gone whatever close says (EINTR included): never closed twice.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

int TUniqueFd::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

}  // namespace corvid

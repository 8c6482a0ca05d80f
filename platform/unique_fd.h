#pragma once
// A file descriptor closed when its owner goes.

#include <unistd.h>

namespace corvid {

class TUniqueFd {
  public:
    explicit TUniqueFd(int fd = -1) : m_fd(fd) {}
    ~TUniqueFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    TUniqueFd(TUniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) ::close(m_fd);
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

  private:
    int m_fd;
};

}  // namespace corvid

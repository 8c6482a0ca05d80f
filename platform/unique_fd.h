#pragma once
// Owns one file descriptor and closes it exactly once, whichever way the scope is left.

namespace corvid {

class TUniqueFd {
  public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : m_fd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(TUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept;
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    // The descriptor, -1 when none is held.
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes the one held (if any) and holds `fd` instead.
    void Reset(int fd = -1);
    // Gives the descriptor up without closing it.
    int Release();

  private:
    int m_fd = -1;
};

}  // namespace corvid

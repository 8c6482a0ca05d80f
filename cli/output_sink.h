#pragma once
// Where a sub-command writes its results. Standard output is written in blocks, but never held back
// for long: a terminal gets every line at once, a pipe at least every 100 ms, so a reader sees
// matches while the walk goes on without paying a system call per line.

#include <chrono>
#include <string>
#include <string_view>

namespace corvid {

class TOutputSink {
  public:
    virtual ~TOutputSink() = default;
    virtual void Write(std::string_view text) = 0;
    // A record ended: a chance to pass on what was buffered.
    virtual void EndRecord() {}
    virtual void Flush() {}
};

class TFdSink : public TOutputSink {
  public:
    explicit TFdSink(int fd);
    ~TFdSink() override;
    void Write(std::string_view text) override;
    void EndRecord() override;
    void Flush() override;
    // False once a write failed (a closed pipe, a full disk).
    bool Good() const { return m_good; }

  private:
    int m_fd;
    bool m_interactive;
    bool m_good = true;
    std::string m_buffer;
    std::chrono::steady_clock::time_point m_lastFlush;
};

class TStringSink : public TOutputSink {
  public:
    void Write(std::string_view text) override { Text.append(text); }
    std::string Text;
};

}  // namespace corvid

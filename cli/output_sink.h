#pragma once
// Where a sub-command writes its results. Standard output is written in blocks, but never held back
// for long: a terminal gets every line at once, a pipe at least every 100 ms, so a reader sees
// matches while the walk goes on without paying a system call per line.

#include <chrono>
#include <ostream>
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
    // The errno of the failed write, 0 while Good.
    int Error() const { return m_error; }

  private:
    int m_fd;
    bool m_interactive;
    bool m_good = true;
    int m_error = 0;
    std::string m_buffer;
    std::chrono::steady_clock::time_point m_lastFlush;
};

// "corvid-seek find: " before a command's messages, "corvid-seek: " before the program's own.
std::string MessagePrefix(std::string_view command);

// Flushes a command's standard output (its results or its help) and turns a failed write into one
// line on `err` ("corvid-seek COMMAND: cannot write to standard output: REASON") and status 1;
// otherwise returns `status`. An empty `command` is the program itself.
int FinishOutput(TFdSink& out, int status, std::string_view command, std::ostream& err);

class TStringSink : public TOutputSink {
  public:
    void Write(std::string_view text) override { Text.append(text); }
    std::string Text;
};

}  // namespace corvid

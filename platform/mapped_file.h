#pragma once
// A whole file mapped read-only into memory: its pages are read when touched and shared with the page
// cache, so a large file is ready in the time of one system call.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace corvid {

class TMappedFile {
  public:
    // The file at `path` mapped whole; nullptr with the errno in `error` when it cannot be opened,
    // is no regular file, or cannot be mapped. An empty file maps to no bytes.
    static std::unique_ptr<TMappedFile> Open(const std::string& path, int& error);
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    std::string_view Bytes() const { return {static_cast<const char*>(m_data), m_size}; }

  private:
    TMappedFile(void* data, std::size_t size) : m_data(data), m_size(size) {}
    void* m_data;
    std::size_t m_size;
};

}  // namespace corvid

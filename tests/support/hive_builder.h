#pragma once
// Hive files for tests, made with hivex's writer: it starts from the checked-in empty hive
// (fixtures/hive/empty.hive; hivex cannot make one from nothing) and adds keys and values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct hive_h;

namespace corvid::test {

struct HiveValue {
    std::string Name;
    std::uint32_t Type = 0;
    std::string Data;  // the stored bytes
};

// A REG_SZ (or REG_EXPAND_SZ) stored as Windows stores it: UTF-16LE with its NUL.
HiveValue SzValue(std::string name, std::string_view utf8, std::uint32_t type = 1);
HiveValue DwordValue(std::string name, std::uint32_t value);

class HiveBuilder {
  public:
    HiveBuilder();
    ~HiveBuilder();
    HiveBuilder(const HiveBuilder&) = delete;
    HiveBuilder& operator=(const HiveBuilder&) = delete;

    // Adds the key at `path` ("A\B\C", parents made as needed) and sets its values.
    HiveBuilder& Key(std::string_view path, const std::vector<HiveValue>& values = {});
    // The key's last-write time (FILETIME), written into the file by Write.
    HiveBuilder& Time(std::string_view path, std::uint64_t filetime);
    void Write(const std::string& file);

  private:
    std::size_t Node(std::string_view path);

    ::hive_h* m_hive = nullptr;
    std::vector<std::pair<std::size_t, std::uint64_t>> m_times;
};

}  // namespace corvid::test

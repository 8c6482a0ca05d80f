/*
 * Builds a registry hive in memory through hivex and writes it to a file. Key and Time both reach
 * their key through Node, which creates missing keys on the way. Values go into the hive at once,
 * while times are kept in m_times until Write has committed the file and can patch them in. hivex
 * failures are thrown as runtime_error.
 */
#include "tests/support/hive_builder.h"

#include <fcntl.h>
#include <hivex.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/registry/reg_text.h"

namespace corvid::test {
namespace {

// A node handle is the file offset of its nk cell: its size (4 bytes), "nk", the flags (2 bytes), then
// the last-write time.
constexpr std::size_t kTimeInCell = 8;

}  // namespace

HiveValue SzValue(std::string name, std::string_view utf8, std::uint32_t type) {
    std::string data;
    AppendUtf16Le(utf8, data);
    // The terminator is one UTF-16 unit, so "A" is stored as 41 00 00 00.
    data.append(2, '\0');
    return {.Name = std::move(name), .Type = type, .Data = std::move(data)};
}

HiveValue DwordValue(std::string name, std::uint32_t value) {
    std::string data(4, '\0');
    // Stores the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return {.Name = std::move(name), .Type = 4, .Data = std::move(data)};
}

HiveBuilder::HiveBuilder() : m_hive(hivex_open(CORVID_FIXTURES "/hive/empty.hive", HIVEX_OPEN_WRITE)) {
    if (!m_hive) throw std::runtime_error("cannot open the empty hive fixture");
}

HiveBuilder::~HiveBuilder() {
    hivex_close(m_hive);
}

std::size_t HiveBuilder::Node(std::string_view path) {
    hive_node_h node = hivex_root(m_hive);
    std::size_t i = 0;
    // For "A\B", i goes from 0 to 2 and then to 4, past the end. An empty path skips the loop and
    // yields the root.
    while (i < path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        const std::string name(path.substr(i, j - i));
        i = j + 1;
        hive_node_h child = hivex_node_get_child(m_hive, node, name.c_str());
        if (child == 0) child = hivex_node_add_child(m_hive, node, name.c_str());
        if (child == 0) throw std::runtime_error("hivex cannot add the key " + name);
        node = child;
    }
    return node;
}

HiveBuilder& HiveBuilder::Key(std::string_view path, const std::vector<HiveValue>& values) {
    const hive_node_h node = Node(path);
    // hivex_node_set_values replaces all values of a node, so calling Key without values leaves
    // those set earlier in place.
    if (values.empty()) return *this;
    // The entries only point into values, which outlives the call; the const_casts are there
    // because hivex's struct has non-const pointers.
    std::vector<hive_set_value> set;
    for (const HiveValue& v : values)
        set.push_back({.key = const_cast<char*>(v.Name.c_str()),
                       .t = static_cast<hive_type>(v.Type),
                       .len = v.Data.size(),
                       .value = const_cast<char*>(v.Data.data())});
    if (hivex_node_set_values(m_hive, node, set.size(), set.data(), 0) != 0)
        throw std::runtime_error("hivex cannot set the values of " + std::string(path));
    return *this;
}

HiveBuilder& HiveBuilder::Time(std::string_view path, std::uint64_t filetime) {
    m_times.emplace_back(Node(path), filetime);
    return *this;
}

void HiveBuilder::Write(const std::string& file) {
    // The commit has to come first, since the times are written over the finished file at offsets
    // taken from the node handles.
    if (hivex_commit(m_hive, file.c_str(), 0) != 0) throw std::runtime_error("hivex cannot write " + file);
    if (m_times.empty()) return;
    const int fd = ::open(file.c_str(), O_WRONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + file);
    // Entries are applied in the order of the Time calls, so the last one for a key wins.
    for (const auto& [node, time] : m_times) {
        unsigned char le[8];
        for (int i = 0; i < 8; ++i) le[i] = static_cast<unsigned char>(time >> (8 * i));
        if (::pwrite(fd, le, 8, static_cast<off_t>(node + kTimeInCell)) != 8) {
            ::close(fd);
            throw std::runtime_error("cannot write a key time into " + file);
        }
    }
    ::close(fd);
}

}  // namespace corvid::test

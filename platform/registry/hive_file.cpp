/*
 * Reads one registry hive through hivex, writing its keys and values as Wine registry text and
 * answering lookups of single keys. Open comes first; a closed file gives empty answers.
 * AppendRegText works out a size bound and starts a TTextWalk, whose Key and Values go through the
 * tree and append straight to the caller's text. The walk carries the current path in two forms
 * and the sets of keys and values already taken, so it serves a single call.
 */
#include "platform/registry/hive_file.h"

#include <fcntl.h>
#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/case_fold.h"
#include "platform/registry/reg_file.h"
#include "platform/regular_file.h"

namespace corvid {
namespace {

// hivex hands out memory from malloc.
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using TMalloced = std::unique_ptr<T, TFree>;

// hivex stores a value type through a hive_type*: read it as the 32-bit number it is.
static_assert(sizeof(hive_type) == sizeof(std::uint32_t));

constexpr char kHexDigits[] = "0123456789abcdef";

// Four digits, highest first, leading zeros kept: 0x1F becomes \x001f.
void AppendHex4(std::string& out, unsigned unit) {
    out += "\\x";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 0xF];
}

// A key name inside "[...]": the bracket and control characters escaped (four digits, so a hex digit
// after the escape is never taken into it).
void AppendKeyName(std::string& out, std::string_view name) {
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ']' || u < 0x20)
            AppendHex4(out, u);
        else
            out += c;
    }
}

// Quotes, backslashes and control characters are escaped, so a quote or line break inside a name
// cannot end the string or the line early.
void AppendValueName(std::string& out, std::string_view name) {
    out += '"';
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            AppendHex4(out, u);
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendHexData(std::string& out, std::uint32_t type, std::string_view bytes) {
    out += "hex(";
    bool digits = false;
    // The type in hex without leading zeros; zeros after the first digit written are kept, so
    // 0x100 gives 100. The last digit is written whatever it is: type 0 gives 0, not empty
    // brackets.
    for (int shift = 28; shift >= 0; shift -= 4) {
        const unsigned d = (type >> shift) & 0xF;
        if (d == 0 && !digits && shift > 0) continue;
        digits = true;
        out += kHexDigits[d];
    }
    out += "):";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
    }
    out += '\n';
}

std::string NodeName(hive_h* hive, hive_node_h node) {
    TMalloced<char> name(hivex_node_name(hive, node));
    return name ? std::string(name.get()) : std::string();
}

}  // namespace

// State of one walk. Path and FoldedPath work as stacks: Key adds a name before going down and
// cuts both back to their old length after, so siblings start from the same parent path.
struct THiveFile::TTextWalk {
    hive_h* Hive;
    const TTextOptions& Options;
    std::string& Text;
    std::size_t Limit;  // the text may not grow past this size
    TTextResult Result;
    std::unordered_set<hive_node_h> Visited;
    std::unordered_set<hive_value_h> VisitedValues;
    std::string Path;        // the key line's path, escaped, backslashes doubled
    std::string FoldedPath;  // the same below the written subtree, folded, single backslashes

    // Writes the key's line, time and values, then goes down into its subkeys, so a parent stands
    // before its children. With writeLine false the key's own values are left out along with its
    // line.
    void Key(hive_node_h node, std::size_t depth, bool writeLine) {
        if (Result.TooLarge) return;
        if (writeLine) {
            Text += '[';
            Text += Path;
            Text += "] 0\n";
            const std::int64_t time = hivex_node_timestamp(Hive, node);
            // hivex reports failure as a negative number; that and zero leave the time line out.
            if (time > 0) {
                Text += "#time=";
                char buf[24];
                std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(time));
                Text += buf;
                Text += '\n';
            }
            ++Result.Keys;
            if (Options.KeysWritten) Options.KeysWritten->insert(FoldedPath);
            if (!Options.ValuesGivenElsewhere || !Options.ValuesGivenElsewhere->contains(FoldedPath))
                Values(node);
        }
        // Tested after the values are in, so the text can end past the limit by the last piece
        // appended. TooLarge then ends the walk at every level.
        if (Text.size() > Limit) {
            Result.TooLarge = true;
            return;
        }
        // A key at kMaxKeyDepth is still written; its subkeys are left out without being counted
        // as skipped.
        if (depth >= kMaxKeyDepth) return;
        TMalloced<hive_node_h> children(hivex_node_children(Hive, node));
        if (!children) {
            ++Result.Skipped;
            return;
        }
        for (const hive_node_h* c = children.get(); *c != 0; ++c) {
            // A subkey list pointing back up, or two lists sharing a key, would walk for ever or
            // list keys twice: every key is taken once.
            if (!Visited.insert(*c).second) {
                ++Result.Skipped;
                continue;
            }
            const std::string name = NodeName(Hive, *c);
            // Windows allows neither; such a key has no path to be found by.
            if (name.empty() || name.find('\\') != std::string::npos) {
                ++Result.Skipped;
                continue;
            }
            const std::size_t pathSize = Path.size(), foldedSize = FoldedPath.size();
            // With mount SOFTWARE, subkey Classes makes Path SOFTWARE\\Classes (two backslashes),
            // while FoldedPath holds just the folded name. The mount is not part of it, so paths
            // from different hives can be compared.
            if (!Path.empty()) Path += "\\\\";
            AppendKeyName(Path, name);
            if (!FoldedPath.empty()) FoldedPath += '\\';
            AppendCaseFolded(FoldedPath, name);
            Key(*c, depth + 1, true);
            Path.resize(pathSize);
            FoldedPath.resize(foldedSize);
            if (Result.TooLarge) return;
        }
    }

    void Values(hive_node_h node) {
        TMalloced<hive_value_h> values(hivex_node_values(Hive, node));
        if (!values) {
            ++Result.Skipped;
            return;
        }
        for (const hive_value_h* v = values.get(); *v != 0; ++v) {
            // Once the text is past the limit, the rest of the list is merely counted.
            if (!VisitedValues.insert(*v).second || Text.size() > Limit) {
                ++Result.Skipped;
                continue;
            }
            // Read as a number: a hive may hold any type, outside hive_type's range.
            std::uint32_t type = 0;
            std::size_t size = 0;
            TMalloced<char> data(hivex_value_value(Hive, *v, reinterpret_cast<hive_type*>(&type), &size));
            TMalloced<char> name(hivex_value_key(Hive, *v));
            if (!data || !name) {
                ++Result.Skipped;
                continue;
            }
            if (name.get()[0] == '\0')
                Text += '@';
            else
                AppendValueName(Text, name.get());
            Text += '=';
            AppendHexData(Text, type, std::string_view(data.get(), size));
        }
    }
};

THiveFile::~THiveFile() {
    Close();
}

void THiveFile::Close() {
    if (m_hive) hivex_close(m_hive);
    // Cleared so that a second Close, or the destructor after it, does not free the handle twice.
    m_hive = nullptr;
}

bool THiveFile::Open(const std::string& path, std::string& error) {
    Close();
    m_path = path;
    // Opened by us first, so a FIFO or a device never blocks the open; hivex then maps the same file.
    const TRegularFile file = OpenRegularFile(AT_FDCWD, path);
    if (!file.IsOpen()) {
        if (file.NotRegular)
            error = path + " is not a Windows registry hive: it is no regular file";
        else if (file.Error == ENOENT || file.Error == ENOTDIR)
            error = path + " does not exist";
        else
            error = "Cannot read " + path + ": " + std::strerror(file.Error);
        return false;
    }
    m_size = static_cast<std::uint64_t>(file.Stat.st_size);
    // This path names the open descriptor, so hivex gets the file checked above even if another
    // has taken its place at `path`. `file` has to stay open until hivex_open returns.
    const std::string byFd = "/proc/self/fd/" + std::to_string(file.Fd.Get());
    m_hive = hivex_open(byFd.c_str(), 0);
    if (!m_hive) {
        error = path + " is not a Windows registry hive";
        return false;
    }
    return true;
}

std::size_t THiveFile::Find(std::string_view path) const {
    if (!m_hive) return 0;
    hive_node_h node = hivex_root(m_hive);
    std::size_t i = 0;
    while (node != 0 && i < path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) node = hivex_node_get_child(m_hive, node, std::string(path.substr(i, j - i)).c_str());
        i = j + 1;
    }
    return node;
}

std::optional<std::uint32_t> THiveFile::DwordValue(std::size_t key, const char* name) const {
    if (!m_hive || key == 0) return std::nullopt;
    const hive_value_h value = hivex_node_get_value(m_hive, key, name);
    std::uint32_t type = 0;
    std::size_t size = 0;
    // Type and size are tested before the number is read: a value marked REG_DWORD may hold
    // another count of bytes.
    if (value == 0 || hivex_value_type(m_hive, value, reinterpret_cast<hive_type*>(&type), &size) != 0 ||
        type != hive_t_REG_DWORD || size != 4)
        return std::nullopt;
    return static_cast<std::uint32_t>(hivex_value_dword(m_hive, value));
}

std::optional<std::string> THiveFile::StringValue(std::size_t key, const char* name) const {
    if (!m_hive || key == 0) return std::nullopt;
    const hive_value_h value = hivex_node_get_value(m_hive, key, name);
    if (value == 0) return std::nullopt;
    TMalloced<char> text(hivex_value_string(m_hive, value));
    if (!text) return std::nullopt;
    return std::string(text.get());
}

std::uint64_t THiveFile::Timestamp(std::size_t key) const {
    if (!m_hive || key == 0) return 0;
    const std::int64_t time = hivex_node_timestamp(m_hive, key);
    return time > 0 ? static_cast<std::uint64_t>(time) : 0;
}

std::vector<std::string> THiveFile::SubkeyNames(std::size_t key) const {
    std::vector<std::string> names;
    if (!m_hive || key == 0) return names;
    TMalloced<hive_node_h> children(hivex_node_children(m_hive, key));
    if (!children) return names;
    for (const hive_node_h* c = children.get(); *c != 0; ++c) names.push_back(NodeName(m_hive, *c));
    return names;
}

THiveFile::TTextResult THiveFile::AppendRegText(const TTextOptions& options, std::string& text) const {
    // The bound counts what `text` already holds, so earlier hives do not use up this one's share,
    // but kMaxRegFileSize caps the whole. A 1 MiB hive added to an empty text gets 64 + 32 = 96
    // MiB, unless that cap is lower.
    const std::uint64_t limit =
        std::min<std::uint64_t>(kMaxRegFileSize, text.size() + kHiveTextSlack + kMaxHiveTextPerByte * m_size);
    TTextWalk walk{.Hive = m_hive,
                   .Options = options,
                   .Text = text,
                   .Limit = static_cast<std::size_t>(limit),
                   .Result = {},
                   .Visited = {},
                   .VisitedValues = {},
                   .Path = {},
                   .FoldedPath = {}};
    // A closed file or a missing `From` key adds nothing and reports neither skipped keys nor a
    // cut.
    if (!m_hive) return walk.Result;
    const hive_node_h start = options.From.empty() ? hivex_root(m_hive) : Find(options.From);
    if (start == 0) return walk.Result;
    // The start key counts as taken, so a subkey list pointing back to it does not write it again.
    walk.Visited.insert(start);
    AppendKeyName(walk.Path, options.Mount);
    for (std::size_t i = 0; (i = walk.Path.find('\\', i)) != std::string::npos; i += 2)
        walk.Path.insert(i, 1, '\\');
    walk.Key(start, 0, !options.Mount.empty());
    return walk.Result;
}

}  // namespace corvid

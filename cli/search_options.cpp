#include "cli/search_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/target_paths.h"
#include "engine/text_utils.h"
#include "platform/file_time.h"
#include "platform/path_open.h"

namespace corvid {
namespace {

bool ParseNumber(const std::string& text, long long& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "HH:MM" or "HH:MM:SS", each part one or two digits.
bool ParseTimeOfDay(const std::string& text, double& value) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t pos = 0;
    while (count < 3) {
        std::size_t colon = text.find(':', pos);
        std::string part = text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        long long n = 0;
        if (part.empty() || part.size() > 2 || !ParseNumber(part, n)) return false;
        parts[count++] = static_cast<int>(n);
        if (colon == std::string::npos) break;
        pos = colon + 1;
        if (count == 3) return false;
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    value = EncodeTime(parts[0], parts[1], parts[2]);
    return true;
}

bool ParseDate(const std::string& text, double& value) {
    long long y = 0, mo = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !ParseNumber(text.substr(0, 4), y) ||
        !ParseNumber(text.substr(5, 2), mo) || !ParseNumber(text.substr(8, 2), d))
        return false;
    if (!IsValidDate(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d))) return false;
    value = EncodeDate(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d));
    return true;
}

bool ParseStatus(const std::string& text, TFileAttributeStatus& status) {
    static const std::pair<const char*, TFileAttributeStatus> kNames[] = {{"set", fsSet},
                                                                          {"unset", fsUnset},
                                                                          {"anyset", fsAnySet},
                                                                          {"anyunset", fsAnyUnset},
                                                                          {"ignore", fsIgnore}};
    for (const auto& [name, value] : kNames)
        if (text == name) {
            status = value;
            return true;
        }
    return false;
}

}  // namespace

std::string OneLine(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += "\\x";
            line += kHex[b >> 4];
            line += kHex[b & 15];
        }
    }
    return line;
}

bool TOptionArgument::Value(std::string& out) {
    if (m_hasInline) {
        out = m_inline;
        return true;
    }
    if (m_index + 1 >= m_args.size()) {
        m_error = "option " + m_name + " needs a value";
        return false;
    }
    out = m_args[++m_index];
    return true;
}

bool TOptionArgument::NoValue() {
    if (!m_hasInline) return true;
    m_error = "option " + m_name + " takes no value";
    return false;
}

bool ParseDateBound(const std::string& text, double& value) {
    std::size_t sep = text.find_first_of(" T");
    if (sep == std::string::npos) {
        return text.find(':') != std::string::npos ? ParseTimeOfDay(text, value) : ParseDate(text, value);
    }
    double date = 0, time = 0;
    if (!ParseDate(text.substr(0, sep), date) || !ParseTimeOfDay(text.substr(sep + 1), time)) return false;
    value = date + time;
    return true;
}

bool ParseThreadCount(const std::string& text, unsigned& value) {
    long long n = 0;
    if (!ParseNumber(text, n) || n < 1 || n > kMaxReaderThreads) return false;
    value = static_cast<unsigned>(n);
    return true;
}

bool ParseByteCount(const std::string& text, long long& value) {
    if (text.empty()) return false;
    long long unit = 1;
    std::string digits = text;
    switch (digits.back()) {
        case 'K':
        case 'k':
            unit = 1024LL;
            break;
        case 'M':
        case 'm':
            unit = 1024LL * 1024;
            break;
        case 'G':
        case 'g':
            unit = 1024LL * 1024 * 1024;
            break;
        default:
            break;
    }
    if (unit != 1) digits.pop_back();
    long long n = 0;
    if (!ParseNumber(digits, n) || n < 0 || n > std::numeric_limits<long long>::max() / unit) return false;
    value = n * unit;
    return true;
}

namespace {

bool ParseArguments(const std::vector<std::string>& args, TSearchCriteria& c, const TOwnOptions& own,
                    std::string& error);

}  // namespace

bool ParseSearchArguments(const std::vector<std::string>& args, TSearchCriteria& c, const TOwnOptions& own,
                          std::string& error) {
    // The messages quote what was given, and an argument can hold a line break.
    const bool ok = ParseArguments(args, c, own, error);
    if (!ok) error = OneLine(error);
    return ok;
}

namespace {

bool ParseArguments(const std::vector<std::string>& args, TSearchCriteria& c, const TOwnOptions& own,
                    std::string& error) {
    std::vector<std::string> locations;
    std::vector<std::string> filters;
    // Attribute changes wait until --all has been seen, wherever it stands.
    std::vector<std::pair<std::uint32_t, TFileAttributeStatus>> attributeChanges;
    bool clearAttributes = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            locations.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
                hasInline = true;
            }
        }
        TOptionArgument option(args, i, arg, inlineValue, hasInline, error);
        if (own) {
            const TOptionUse use = own(option);
            if (use == TOptionUse::Finish) return true;
            if (use == TOptionUse::Failed) {
                if (error.empty()) error = "bad option " + arg;
                return false;
            }
            if (use == TOptionUse::Taken) continue;
        }
        std::string v;
        if (arg == "--name") {
            if (!option.Value(v)) return false;
            c.Files.SetFileName(v);
        } else if (arg == "--no-subfolders") {
            if (!option.NoValue()) return false;
            c.Files.SetSubfolders(false);
        } else if (arg == "--min-level" || arg == "--max-level") {
            if (!option.Value(v)) return false;
            long long n = 0;
            if (!ParseNumber(v, n) || n < 0 || n > 65535) {
                error = arg + " wants a whole number from 0 to 65535, not '" + v + "'";
                return false;
            }
            if (arg == "--min-level")
                c.Files.SetMinLevel(static_cast<std::uint16_t>(n));
            else
                c.Files.SetMaxLevel(static_cast<std::uint16_t>(n));
        } else if (arg == "--filter") {
            if (!option.Value(v)) return false;
            filters.push_back(v);
        } else if (arg == "--contains") {
            if (!option.Value(v)) return false;
            c.Content.SetPhrase(v);
        } else if (arg == "--case-sensitive" || arg == "--whole-word" || arg == "--not-containing") {
            if (!option.NoValue()) return false;
            c.Content.Options |= arg == "--case-sensitive" ? csoCaseSensitive
                                 : arg == "--whole-word"   ? csoWholeWord
                                                           : csoNegate;
        } else if (arg == "--min-size" || arg == "--max-size") {
            if (!option.Value(v)) return false;
            long long n = 0;
            if (!ParseByteCount(v, n)) {
                error = arg + " wants a byte count such as 4096, 64K, 10M or 2G, not '" + v + "'";
                return false;
            }
            (arg == "--min-size" ? c.Size.Min : c.Size.Max) = n;
        } else if (arg == "--created-before" || arg == "--created-after" || arg == "--modified-before" ||
                   arg == "--modified-after" || arg == "--accessed-before" || arg == "--accessed-after") {
            if (!option.Value(v)) return false;
            double bound = 0;
            if (!ParseDateBound(v, bound)) {
                error = arg + " wants YYYY-MM-DD, HH:MM[:SS] or both, not '" + v + "'";
                return false;
            }
            TDateTimeCriteria& t = c.TimeStamps;
            double& slot = arg == "--created-before"    ? t.CreatedBefore
                           : arg == "--created-after"   ? t.CreatedAfter
                           : arg == "--modified-before" ? t.ModifiedBefore
                           : arg == "--modified-after"  ? t.ModifiedAfter
                           : arg == "--accessed-before" ? t.AccessedBefore
                                                        : t.AccessedAfter;
            slot = bound;
        } else if (arg == "--all") {
            if (!option.NoValue()) return false;
            clearAttributes = true;
        } else if (arg == "--hidden") {
            if (!option.NoValue()) return false;
            attributeChanges.emplace_back(FindAttributeProperty("Hidden")->Bit, fsIgnore);
        } else if (arg == "--attr") {
            if (!option.Value(v)) return false;
            std::size_t eq = v.find('=');
            const TAttributeProperty* property =
                eq == std::string::npos ? nullptr : FindAttributeProperty(std::string_view(v).substr(0, eq));
            TFileAttributeStatus status = fsIgnore;
            if (!property || !ParseStatus(v.substr(eq + 1), status)) {
                error = "--attr wants NAME=STATUS such as Hidden=ignore, not '" + v + "'";
                return false;
            }
            attributeChanges.emplace_back(property->Bit, status);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }

    if (clearAttributes) c.Attributes.Clear();
    for (const auto& [bit, status] : attributeChanges) c.Attributes.SetStatus(bit, status);
    c.Files.SetFilters(filters);
    if (locations.empty()) locations.emplace_back(".");
    std::string location;
    for (const std::string& l : locations) {
        if (l.find(';') != std::string::npos) {
            error = "a location cannot contain ';': '" + l + "'";
            return false;
        }
        location += l + ";";
    }
    c.Files.SetLocation(location);
    return true;
}

}  // namespace

std::vector<std::string> DropBadLocations(TFileCriteria& files) {
    std::vector<std::string> problems;
    std::string good;
    // Every piece the command line gave, empty ones too (each location ends with ";").
    std::vector<std::string> pieces;
    const std::string& location = files.Location();
    for (std::size_t from = 0; from < location.size();) {
        const std::size_t end = std::min(location.find(';', from), location.size());
        pieces.push_back(location.substr(from, end - from));
        from = end + 1;
    }
    for (const std::string& piece : pieces) {
        // The folder's text, after any "<", ">" or level prefix.
        const std::size_t prefix = piece.find_first_of("<>");
        const std::string_view folderText =
            TrimControl(std::string_view(piece).substr(prefix == std::string::npos ? 0 : prefix + 1));
        std::string why;
        if (folderText.empty()) {
            why = "an empty location";
        } else {
            const TFolderEntry entry =
                ParseFolderEntry(piece, files.Subfolders(), files.MinLevel(), files.MaxLevel());
            const int fd = OpenPath(AT_FDCWD, entry.Folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0)
                close(fd);
            else
                why = errno == ENOTDIR  ? "not a folder"
                      : errno == ENOENT ? "no such folder"
                                        : std::strerror(errno);
        }
        if (why.empty()) {
            good += piece + ";";
        } else {
            problems.push_back(OneLine("'" + piece + "': " + why));
        }
    }
    files.SetLocation(good);
    return problems;
}

const char* const kLocationHelp = R"(Locations (default: the current folder). Each one may carry a prefix:
  /data            the folder and its subfolders (unless --no-subfolders)
  '</data'         the folder only
  '>/data'         the folder and all its subfolders
  '3>/data'        down to level 3 (the folder itself is level 1)
  '2-4>/data'      levels 2 to 4
  A location cannot contain ";" (it separates locations).

)";

const char* const kSizeAndDateHelp = R"(Size (bytes; suffixes K, M, G are powers of 1,024; 0 means no bound):
  --min-size N, --max-size N

Dates (VALUE: "YYYY-MM-DD" a whole day, "HH:MM[:SS]" a time of day on any date, or
"YYYY-MM-DD HH:MM[:SS]"; local time):
  --created-before VALUE   --created-after VALUE
  --modified-before VALUE  --modified-after VALUE
  --accessed-before VALUE  --accessed-after VALUE

)";

}  // namespace corvid

/*
 * Parses the options of the file search and prepares its criteria. Parsers for numbers, sizes,
 * dates and times report failure by returning false, and the table's callbacks turn that into an
 * error text or store the value in TSearchArguments. Attribute changes, filters and locations are
 * only collected while parsing; FinishSearchArguments must run afterwards to put them into the
 * criteria. DropBadLocations works on the location that step has set, so it comes after it. The
 * date parser also serves the registry command.
 */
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

// Succeeds only when the whole text is a number: 12x, a leading blank, an empty text and a value
// too large for long long all fail. For 12x value already holds 12, so it must not be used after a
// false. A minus sign is accepted, which is why the thread, size and level checks test the lower
// bound themselves.
bool ParseNumber(const std::string& text, long long& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "HH:MM" or "HH:MM:SS", each part one or two digits.
bool ParseTimeOfDay(const std::string& text, double& value) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t pos = 0;
    // Each round takes the text up to the next colon: 9:05 gives the parts 9 and 5 and leaves the
    // seconds 0. A colon at the end, as in "12:", leaves an empty part, which fails.
    while (count < 3) {
        std::size_t colon = text.find(':', pos);
        std::string part = text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        long long n = 0;
        if (part.empty() || part.size() > 2 || !ParseNumber(part, n)) return false;
        parts[count++] = static_cast<int>(n);
        if (colon == std::string::npos) break;
        pos = colon + 1;
        // A colon after the third part means a fourth would follow, so 1:2:3:4 is refused.
        if (count == 3) return false;
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
    value = EncodeTime(parts[0], parts[1], parts[2]);
    return true;
}

bool ParseDate(const std::string& text, double& value) {
    long long y = 0, mo = 0, d = 0;
    // The length is tested first, so the fixed positions below exist. It also demands leading
    // zeros: 2024-3-5 has 8 characters and fails.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !ParseNumber(text.substr(0, 4), y) ||
        !ParseNumber(text.substr(5, 2), mo) || !ParseNumber(text.substr(8, 2), d))
        return false;
    if (!IsValidDate(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d))) return false;
    value = EncodeDate(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d));
    return true;
}

// Names must match exactly, in lower case; an unknown one leaves status as it was.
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

// A blank or a T splits the date from the time. Without one, a colon tells a time from a date. The
// value is written only on success, and a time alone yields one with no day in it.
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
    // The range is tested before the cast, so a negative or huge number cannot wrap into a valid
    // count.
    if (!ParseNumber(text, n) || n < 1 || n > kMaxReaderThreads) return false;
    value = static_cast<unsigned>(n);
    return true;
}

// Only the last character can be a suffix: 64K becomes 64 * 1024 = 65536, while 64KB fails in
// ParseNumber, and so does a lone K, which leaves no digits.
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
    // Dividing the limit instead of multiplying n keeps the test itself from overflowing. With G
    // the largest n is 8589934591; one more would exceed long long.
    if (!ParseNumber(digits, n) || n < 0 || n > std::numeric_limits<long long>::max() / unit) return false;
    value = n * unit;
    return true;
}

namespace {

using TSearchOption = TOption<TSearchArguments>;

// --min-level and --max-level: 0 to 65535.
TSearchOption LevelOption(std::string_view name, std::string_view help,
                          void (TFileCriteria::*set)(std::uint16_t)) {
    return {{.Long = name, .Value = "N", .Group = TOptionGroup::NamesAndPlaces, .Help = help},
            [set](TSearchArguments& a, const std::string& v, std::string& error) {
                long long n = 0;
                // Without this test the cast to 16 bits would turn 65536 into 0, which for
                // --max-level means no limit.
                if (!ParseNumber(v, n) || n < 0 || n > 65535) {
                    error = "wants a whole number from 0 to 65535, not '" + v + "'";
                    return false;
                }
                (a.Criteria.Files.*set)(static_cast<std::uint16_t>(n));
                return true;
            }};
}

TSearchOption ContentSwitch(std::string_view name, std::string_view help, TContentSearchOptions flag) {
    return {{.Long = name, .Group = TOptionGroup::Contents, .Help = help},
            [flag](TSearchArguments& a, const std::string&, std::string&) {
                // Adds its bit to those already set, so the content switches combine in any order.
                a.Criteria.Content.Options |= flag;
                return true;
            }};
}

TSearchOption SizeOption(std::string_view name, std::string_view help, std::int64_t TSizeCriteria::*bound) {
    return {{.Long = name, .Value = "N", .Group = TOptionGroup::Size, .Help = help},
            [bound](TSearchArguments& a, const std::string& v, std::string& error) {
                long long n = 0;
                if (!ParseByteCount(v, n)) {
                    error = "wants a byte count such as 4096, 64K, 10M or 2G, not '" + v + "'";
                    return false;
                }
                a.Criteria.Size.*bound = n;
                return true;
            }};
}

TSearchOption DateOption(std::string_view name, std::string_view help, TDateTime TDateTimeCriteria::*bound) {
    return {{.Long = name, .Value = "DATETIME", .Group = TOptionGroup::Dates, .Help = help},
            [bound](TSearchArguments& a, const std::string& v, std::string& error) {
                double value = 0;
                // A time without a date is fine here, unlike in the registry's --from and --to,
                // and a date alone is stored without adding a time to it.
                if (!ParseDateBound(v, value)) {
                    error = "wants YYYY-MM-DD, HH:MM[:SS] or both, not '" + v + "'";
                    return false;
                }
                a.Criteria.TimeStamps.*bound = value;
                return true;
            }};
}

std::vector<TSearchOption> SearchOptions() {
    constexpr auto kNames = TOptionGroup::NamesAndPlaces;
    constexpr auto kAttributes = TOptionGroup::Attributes;
    return {
        {{.Long = "name",
          .Value = "MASKS",
          .Group = kNames,
          .Help = "name masks separated by \";\", e.g. '*.txt;*.md' (default: every name); \"*\" and \"?\" "
                  "match, letter case is ignored"},
         [](TSearchArguments& a, const std::string& v, std::string&) {
             a.Criteria.Files.SetFileName(v);
             return true;
         }},
        {{.Long = "no-subfolders", .Group = kNames, .Help = "do not enter subfolders"},
         [](TSearchArguments& a, const std::string&, std::string&) {
             a.Criteria.Files.SetSubfolders(false);
             return true;
         }},
        LevelOption("min-level", "report nothing above level N (a location itself is level 1)",
                    &TFileCriteria::SetMinLevel),
        LevelOption("max-level", "walk no deeper than level N (0: no limit)", &TFileCriteria::SetMaxLevel),
        {{.Long = "filter",
          .Value = "PATTERN",
          .Group = kNames,
          .Help = "include (\">PATTERN\") or exclude (\"<PATTERN\" or \"PATTERN\") rule tested on the full "
                  "path, first match decides; repeatable, tried in order"},
         [](TSearchArguments& a, const std::string& v, std::string&) {
             // Kept in the order given, because the first filter that matches decides.
             a.Filters.push_back(v);
             return true;
         }},
        {{.Long = "contains",
          .Value = "PHRASE",
          .Group = TOptionGroup::Contents,
          .Help = "only files that contain PHRASE (UTF-8, or UTF-16/UTF-8 with a byte-order mark)"},
         [](TSearchArguments& a, const std::string& v, std::string&) {
             a.Criteria.Content.SetPhrase(v);
             return true;
         }},
        ContentSwitch("case-sensitive", "letter case must match", csoCaseSensitive),
        ContentSwitch("whole-word", "the phrase must stand as a whole word", csoWholeWord),
        ContentSwitch("not-containing",
                      "only files that do NOT contain the phrase (unreadable files still fail)", csoNegate),
        SizeOption("min-size", "at least N bytes", &TSizeCriteria::Min),
        SizeOption("max-size", "at most N bytes", &TSizeCriteria::Max),
        DateOption("created-before", "created on or before DATETIME", &TDateTimeCriteria::CreatedBefore),
        DateOption("created-after", "created on or after DATETIME", &TDateTimeCriteria::CreatedAfter),
        DateOption("modified-before", "modified on or before DATETIME", &TDateTimeCriteria::ModifiedBefore),
        DateOption("modified-after", "modified on or after DATETIME", &TDateTimeCriteria::ModifiedAfter),
        DateOption("accessed-before", "accessed on or before DATETIME", &TDateTimeCriteria::AccessedBefore),
        DateOption("accessed-after", "accessed on or after DATETIME", &TDateTimeCriteria::AccessedAfter),
        {{.Long = "all",
          .Group = kAttributes,
          .Help = "ignore every attribute (folders and hidden entries are taken too); applied before any "
                  "--attr or --hidden"},
         [](TSearchArguments& a, const std::string&, std::string&) {
             // Only noted here. FinishSearchArguments clears first and then applies the changes,
             // so --hidden --all and --all --hidden end the same.
             a.ClearAttributes = true;
             return true;
         }},
        {{.Long = "hidden", .Group = kAttributes, .Help = "ignore Hidden, and enter hidden folders"},
         [](TSearchArguments& a, const std::string&, std::string&) {
             // The result is used at once, so the attribute table must keep an entry named Hidden.
             a.AttributeChanges.emplace_back(FindAttributeProperty("Hidden")->Bit, fsIgnore);
             return true;
         }},
        {{.Long = "attr",
          .Value = "NAME=STATUS",
          .Group = kAttributes,
          .Help = "NAME one of Readonly, Hidden, System, Directory, Archive, Device, Normal, Temporary, "
                  "SparseFile, ReparsePoint, Compressed, Offline, NotContentIndexed, Encrypted, Virtual; "
                  "STATUS one of set, unset, anyset, anyunset, ignore; repeatable, applied in order"},
         [](TSearchArguments& a, const std::string& v, std::string& error) {
             // Without an equals sign property stays null, and the test below stops there before
             // eq + 1 could wrap round to 0. Only the first equals sign splits, so Hidden=set=x
             // fails on its status.
             const std::size_t eq = v.find('=');
             const TAttributeProperty* property =
                 eq == std::string::npos ? nullptr : FindAttributeProperty(std::string_view(v).substr(0, eq));
             TFileAttributeStatus status = fsIgnore;
             if (!property || !ParseStatus(v.substr(eq + 1), status)) {
                 error = "wants NAME=STATUS such as Hidden=ignore, not '" + v + "'";
                 return false;
             }
             // Appended rather than applied, so when one attribute is named twice the later status
             // is set last.
             a.AttributeChanges.emplace_back(property->Bit, status);
             return true;
         }},
    };
}

bool TakeLocation(TSearchArguments& a, const std::string& location, std::string& error) {
    // The locations are later joined with semicolons and split at them again, so one inside a name
    // would cut it in two.
    if (location.find(';') != std::string::npos) {
        error = "a location cannot contain ';': '" + location + "'";
        return false;
    }
    a.Locations.push_back(location);
    return true;
}

}  // namespace

const TOptionTable<TSearchArguments>& SearchOptionTable() {
    static const TOptionTable<TSearchArguments> table(SearchOptions(),
                                                      {.Name = "LOCATION", .Apply = TakeLocation});
    return table;
}

// Needed after parsing and before the criteria are used. Clearing after the changes would wipe out
// what --attr and --hidden asked for, so it comes first.
void FinishSearchArguments(TSearchArguments& a) {
    if (a.ClearAttributes) a.Criteria.Attributes.Clear();
    for (const auto& [bit, status] : a.AttributeChanges) a.Criteria.Attributes.SetStatus(bit, status);
    a.Criteria.Files.SetFilters(a.Filters);
    std::string location;
    // Each location gets its own semicolon, even the last: /a and /b become "/a;/b;". An empty
    // argument gives a lone semicolon, so it is not taken for the current folder but reaches
    // DropBadLocations, which reports it.
    for (const std::string& l : a.Locations) location += l + ";";
    a.Criteria.Files.SetLocation(location.empty() ? ".;" : location);
}

// Checks each location by opening it, keeps the good ones in files and returns a message for each
// bad one. If none is good the location ends up empty, not the current folder, so the caller has
// to look at what is left.
std::vector<std::string> DropBadLocations(TFileCriteria& files) {
    std::vector<std::string> problems;
    std::string good;
    // Every piece the command line gave, empty ones too (each location ends with ";").
    std::vector<std::string> pieces;
    const std::string& location = files.Location();
    for (std::size_t from = 0; from < location.size();) {
        // The min covers a last piece without a semicolon. "/a;;/b;" gives /a, an empty piece and
        // /b, with nothing more after the final semicolon.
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
            // O_PATH asks for no read permission on the folder, so an unreadable one still passes
            // this check, and O_DIRECTORY makes a plain file fail with ENOTDIR. A relative path
            // counts from the current folder.
            const int fd = OpenPath(AT_FDCWD, entry.Folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
            // The descriptor served only the test and is closed at once; errno is read straight
            // after the failed open, before another call can change it.
            if (fd >= 0)
                close(fd);
            else
                why = errno == ENOTDIR  ? "not a folder"
                      : errno == ENOENT ? "no such folder"
                                        : std::strerror(errno);
        }
        if (why.empty()) {
            // The piece goes back with its prefix, since the levels in it are still needed.
            good += piece + ";";
        } else {
            // A folder name may hold line breaks, which would split the report.
            problems.push_back(OneLine("'" + piece + "': " + why));
        }
    }
    files.SetLocation(good);
    return problems;
}

// Locations are plain arguments without an option entry, so their section brings its own text,
// while the others name an option group. SearchOptions puts nothing in the Output group, so that
// section is for options added elsewhere.
std::vector<THelpSection> SearchSections(std::string_view attributesHeading, std::string_view outputHeading) {
    return {
        {.Heading = "Locations (default: the current folder). Each one may carry a prefix:",
         .Text = R"(  /data            the folder and its subfolders (unless --no-subfolders)
  '</data'         the folder only
  '>/data'         the folder and all its subfolders
  '3>/data'        down to level 3 (the folder itself is level 1)
  '2-4>/data'      levels 2 to 4
  A location cannot contain ";" (it separates locations).
)"},
        {.Heading = "Names and places:", .Group = TOptionGroup::NamesAndPlaces},
        {.Heading = "Contents:", .Group = TOptionGroup::Contents},
        {.Heading = "Size (bytes; suffixes K, M, G are powers of 1,024; 0 means no bound):",
         .Group = TOptionGroup::Size},
        {.Heading =
             "Dates (DATETIME: \"YYYY-MM-DD\" a whole day, \"HH:MM[:SS]\" a time of day on any date, or\n"
             "\"YYYY-MM-DD HH:MM[:SS]\"; local time):",
         .Group = TOptionGroup::Dates},
        {.Heading = attributesHeading, .Group = TOptionGroup::Attributes},
        {.Heading = outputHeading, .Group = TOptionGroup::Output},
    };
}

}  // namespace corvid

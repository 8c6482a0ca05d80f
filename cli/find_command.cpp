#include "cli/find_command.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "engine/owner_queue.h"
#include "platform/file_time.h"

namespace corvid {

const char* const kFindHelp = R"(Usage: corvid-seek find [OPTIONS] [LOCATION ...]

Finds files by name, place, attributes, size, dates and contents, and prints the full path of each
match as it is found, in walk order. The summary line goes to standard error.

Locations (default: the current folder). Each one may carry a prefix:
  /data            the folder and its subfolders (unless --no-subfolders)
  '</data'         the folder only
  '>/data'         the folder and all its subfolders
  '3>/data'        down to level 3 (the folder itself is level 1)
  '2-4>/data'      levels 2 to 4
  A location cannot contain ";" (it separates locations).

Names and places:
  --name MASKS          name masks separated by ";", e.g. '*.txt;*.md' (default: every name);
                        "*" and "?" match, letter case is ignored
  --no-subfolders       do not enter subfolders
  --min-level N         report nothing above level N
  --max-level N         walk no deeper than level N (0: no limit)
  --filter PATTERN      include (">PATTERN") or exclude ("<PATTERN" or "PATTERN") rule tested on the
                        full path, first match decides; repeatable, tried in order

Contents:
  --contains PHRASE     the file must contain PHRASE (UTF-8, or UTF-16/UTF-8 with a byte-order mark)
  --case-sensitive      letter case must match
  --whole-word          the phrase must stand as a whole word
  --not-containing      the file must NOT contain the phrase (unreadable files still fail)

Size (bytes; suffixes K, M, G are powers of 1,024; 0 means no bound):
  --min-size N, --max-size N

Dates (VALUE: "YYYY-MM-DD" a whole day, "HH:MM[:SS]" a time of day on any date, or
"YYYY-MM-DD HH:MM[:SS]"; local time):
  --created-before VALUE   --created-after VALUE
  --modified-before VALUE  --modified-after VALUE
  --accessed-before VALUE  --accessed-after VALUE

Attributes (default: plain files only: Hidden, System and Directory must be clear, and hidden
folders are not entered):
  --all                 ignore every attribute (folders and hidden entries are listed too); applied
                        before any --attr or --hidden
  --hidden              ignore Hidden, and enter hidden folders
  --attr NAME=STATUS    NAME one of Readonly, Hidden, System, Directory, Archive, Device, Normal,
                        Temporary, SparseFile, ReparsePoint, Compressed, Offline,
                        NotContentIndexed, Encrypted, Virtual; STATUS one of set, unset, anyset,
                        anyunset, ignore; repeatable, applied in order

Output:
  -0                    end each path with a NUL byte instead of a newline
  -h, --help            show this help

A folder reached a second time (through a symbolic link or a bind mount) is not walked again.
Exit status: 0 when the search completed (also when nothing was found), 1 on failure, 2 on bad usage.
)";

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
    static const std::pair<const char*, TFileAttributeStatus> kNames[] = {
        {"set", fsSet}, {"unset", fsUnset}, {"anyset", fsAnySet}, {"anyunset", fsAnyUnset}, {"ignore", fsIgnore}};
    for (const auto& [name, value] : kNames)
        if (text == name) {
            status = value;
            return true;
        }
    return false;
}

}  // namespace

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

bool ParseByteCount(const std::string& text, long long& value) {
    if (text.empty()) return false;
    long long unit = 1;
    std::string digits = text;
    switch (digits.back()) {
        case 'K': case 'k': unit = 1024LL; break;
        case 'M': case 'm': unit = 1024LL * 1024; break;
        case 'G': case 'g': unit = 1024LL * 1024 * 1024; break;
        default: break;
    }
    if (unit != 1) digits.pop_back();
    long long n = 0;
    if (!ParseNumber(digits, n) || n < 0 || n > std::numeric_limits<long long>::max() / unit) return false;
    value = n * unit;
    return true;
}

bool ParseFindArguments(const std::vector<std::string>& args, TFindCommand& command, std::string& error) {
    TSearchCriteria& c = command.Criteria;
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
        auto value = [&](std::string& out) {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto noValue = [&] {
            if (!hasInline) return true;
            error = "option " + arg + " takes no value";
            return false;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            command.Help = true;
            return true;
        } else if (arg == "-0") {
            command.NulSeparated = true;
        } else if (arg == "--name") {
            if (!value(v)) return false;
            c.Files.SetFileName(v);
        } else if (arg == "--no-subfolders") {
            if (!noValue()) return false;
            c.Files.SetSubfolders(false);
        } else if (arg == "--min-level" || arg == "--max-level") {
            if (!value(v)) return false;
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
            if (!value(v)) return false;
            filters.push_back(v);
        } else if (arg == "--contains") {
            if (!value(v)) return false;
            c.Content.SetPhrase(v);
        } else if (arg == "--case-sensitive" || arg == "--whole-word" || arg == "--not-containing") {
            if (!noValue()) return false;
            c.Content.Options |= arg == "--case-sensitive" ? csoCaseSensitive
                                 : arg == "--whole-word"   ? csoWholeWord
                                                           : csoNegate;
        } else if (arg == "--min-size" || arg == "--max-size") {
            if (!value(v)) return false;
            long long n = 0;
            if (!ParseByteCount(v, n)) {
                error = arg + " wants a byte count such as 4096, 64K, 10M or 2G, not '" + v + "'";
                return false;
            }
            (arg == "--min-size" ? c.Size.Min : c.Size.Max) = n;
        } else if (arg == "--created-before" || arg == "--created-after" || arg == "--modified-before" ||
                   arg == "--modified-after" || arg == "--accessed-before" || arg == "--accessed-after") {
            if (!value(v)) return false;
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
            if (!noValue()) return false;
            clearAttributes = true;
        } else if (arg == "--hidden") {
            if (!noValue()) return false;
            attributeChanges.emplace_back(FindAttributeProperty("Hidden")->Bit, fsIgnore);
        } else if (arg == "--attr") {
            if (!value(v)) return false;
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

int RunFindCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TFindCommand command;
    std::string error;
    if (!ParseFindArguments(args, command, error)) {
        err << "corvid-seek find: " << error << " (see 'corvid-seek find --help')\n";
        return 2;
    }
    if (command.Help) {
        out.Write(kFindHelp);
        out.Flush();
        return 0;
    }

    TEventLoop loop;
    TFindFile engine(&loop);
    TFolderVisits visits;
    int files = 0;
    const char terminator = command.NulSeparated ? '\0' : '\n';
    auto started = std::chrono::steady_clock::now();

    engine.Threaded = true;
    engine.DetailsWanted = false;
    engine.SetCriteria(command.Criteria);
    engine.OnFolderChange = [&](TFindFile&, const std::string& folder, TFolderIgnore& ignore) {
        ignore = visits.Enter(folder, true).Answer;
        out.EndRecord();
    };
    engine.OnFileMatch = [&](TFindFile&, const TFileDetails& info) {
        ++files;
        out.Write(info.Folder);
        out.Write(info.Name);
        out.Write(std::string_view(&terminator, 1));
        out.EndRecord();
    };
    engine.OnSearchFinish = [&](TFindFile&) { loop.Quit(); };
    visits.Clear();
    engine.Execute();
    loop.Run();
    out.Flush();

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[160];
    std::snprintf(summary, sizeof summary, "%d folder(s) searched and %d file(s) found - %.3f second(s)",
                  visits.FolderCount(), files, seconds);
    err << (engine.Aborted() ? "Search cancelled - " : "") << summary << "\n";
    if (!engine.LastError().empty()) {
        err << "corvid-seek find: " << engine.LastError() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace corvid

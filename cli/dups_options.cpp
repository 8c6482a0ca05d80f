#include "cli/dups_options.h"

#include "duplicates/dup_request.h"

namespace corvid {
namespace {

// As the page's save dialog does: a name typed without extension gets ".cvqq".
std::string WithListExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + ".cvqq";
}

}  // namespace

TDupsCommand::TDupsCommand() {
    SetDupStartupAttributes(Criteria.Attributes);
}

const TOptionTable<TDupsCommand>& DupsOptionTable() {
    static const TOptionTable<TDupsCommand> table(
        SearchOptionTable(),
        {
            {{.Long = "no-zero", .Help = "leave out empty files (\"Don't show Zero Size Files\")"},
             [](TDupsCommand& c, const std::string&, std::string&) {
                 c.HideZeroSize = true;
                 return true;
             }},
            NulOption<TDupsCommand>(
                "end each record with a NUL byte instead of a newline, and each group with "
                "one more NUL (no blank lines): safe for any file name"),
            JsonOption<TDupsCommand>(
                "print each file as a JSON object on a line of its own: \"group\" (1 for the first group "
                "printed, and so on), \"path\" (\"path_base64\" when the name is not UTF-8), \"size\" and "
                "\"crc32\""),
            {{.Long = "save",
              .Value = "FILE",
              .Help = "also write the list as a saved duplicate list (\".cvqq\" is added to a name without "
                      "extension); the window reopens it"},
             [](TDupsCommand& c, const std::string& v, std::string& error) {
                 if (v.empty()) {
                     error = "wants a file name";
                     return false;
                 }
                 c.SavePath = WithListExtension(v);
                 return true;
             }},
            HelpOption<TDupsCommand>(),
        });
    return table;
}

TCommandSyntax DupsSyntax() {
    return {
        .Command = "dups",
        .Usage = {"[OPTIONS] [LOCATION ...]"},
        .About =
            R"(Finds identical files: collects the files the options describe, keeps those whose size another
file shares, reads each of them once and groups the files with equal size and equal contents
(CRC-32, confirmed by a 128-bit hash from the same read). Prints each file of each group as
"<bytes> <crc-32> <full path>", a blank line between groups; groups are ordered by their CRC-32
as text. The summary lines go to standard error.

One file reached under two paths (a symbolic link, a hard link, two masks matching one name) is
listed once, and is not its own duplicate. Files that cannot be read are left out. Empty files
form one group of their own (see --no-zero).
)",
        .Sections =
            SearchSections("Attributes (default: every file, hidden ones included, and hidden folders are "
                           "entered: Directory\nmust be clear, and at least one of the other fourteen "
                           "attributes set, which every file has):",
                           "Result:"),
        .Epilogue =
            R"(A folder reached a second time (through a symbolic link or a bind mount) is not walked again.
Exit status: 0 when the search completed (also when nothing was found), 1 on failure (the list
could not be saved whole, the walk failed, or a location is empty, missing or no folder: each is
named on standard error, the others are searched), 2 on bad usage.
)",
        .Options = DupsOptionTable().Options(),
    };
}

bool ParseDupsArguments(const std::vector<std::string>& args, TDupsCommand& command, std::string& error) {
    if (!ParseSearchArguments(DupsOptionTable(), args, command, error)) return false;
    if (command.Json && command.NulSeparated && !command.Help) {
        error = "-0 and --json exclude each other";
        return false;
    }
    return true;
}

}  // namespace corvid

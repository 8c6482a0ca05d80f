/*
 * Turns the arguments of dups into a filled TDupsCommand and describes the same options for its
 * help. One static table pairs each option's name and help with a handler that writes into the
 * command; ParseDupsArguments parses with it and DupsSyntax lists its options. A handler sees one
 * value and the command as filled so far, so rules that need the whole command line are checked
 * after parsing, where the order of the options no longer matters.
 */
#include "cli/dups_options.h"

#include <filesystem>
#include <system_error>

#include "duplicates/dup_request.h"

namespace corvid {
namespace {

// As the page's save dialog does: a name typed without extension gets ".cvqq".
std::string WithListExtension(const std::string& path) {
    // Only the part after the last slash is looked at, so a dot in a folder's name does not count:
    // "/data.d/list" becomes "/data.d/list.cvqq". "list.txt" and ".list" hold a dot and stay as
    // they are, as does a path ending in a slash.
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + ".cvqq";
}

// Spelled out by hand for the error in ParseDupsArguments; an action added to kActionNames has to
// be added here too.
constexpr const char* kActionOptions = "--trash, --delete, --hardlink or --reflink";

struct TActionName {
    TDupAction Action;
    const char* Option;
};
constexpr TActionName kActionNames[] = {
    {TDupAction::Trash, "--trash"},
    {TDupAction::Delete, "--delete"},
    {TDupAction::HardLink, "--hardlink"},
    {TDupAction::Reflink, "--reflink"},
};

// Gives the spelling with its dashes, as messages show it. ActionOption calls substr(2) on the
// result, which throws on the empty string, so an action needs its row in kActionNames before it
// gets an option.
const char* OptionOf(TDupAction action) {
    for (const TActionName& name : kActionNames)
        if (name.Action == action) return name.Option;
    return "";
}

// Builds the table row of one action, its name taken from kActionNames without the dashes. The
// handler captures the action by value because it lives on in the static table after this call
// returns.
TOption<TDupsCommand> ActionOption(TDupAction action, std::string_view help) {
    return {
        {.Long = std::string_view(OptionOf(action)).substr(2), .Group = TOptionGroup::Actions, .Help = help},
        [action](TDupsCommand& c, const std::string&, std::string& error) {
            // The same action given twice is accepted. With "--trash --delete" the second handler
            // finds Trash stored, leaves it there and says "cannot go with --trash".
            if (c.Action && *c.Action != action) {
                error = std::string("cannot go with ") + OptionOf(*c.Action);
                return false;
            }
            c.Action = action;
            return true;
        }};
}

// The folder of first-in and not-in, as the list spells paths: absolute, without "." or "..", with a
// "/" at the end.
std::string ListFolder(const std::string& folder) {
    std::error_code ec;
    // A failure to find the current folder is reported in ec, not thrown, and the folder is then
    // used as typed. Normalizing works on the text alone and follows no symbolic links: from
    // /home/u, "../a/./b" ends as "/home/a/b/".
    std::filesystem::path path = std::filesystem::absolute(folder, ec);
    if (ec) path = folder;
    std::string text = path.lexically_normal().string();
    // The slash keeps apart folders whose names start alike: "/data/a" is a prefix of
    // "/data/ab/x", "/data/a/" is not. The root already ends in one.
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

// A rule with a folder arrives as one string: the name, a NUL, the folder. No command-line
// argument can hold a NUL itself, so the split is unambiguous. Without one, substr(0, npos) takes
// the whole value as the name. After a false return the command may already hold the new rule.
bool ApplyKeep(TDupsCommand& c, const std::string& value, std::string& error) {
    struct TRuleName {
        std::string_view Name;
        TKeepRule Rule;
    };
    static constexpr TRuleName kRules[] = {
        {"first", TKeepRule::First},         {"newest", TKeepRule::Newest},
        {"oldest", TKeepRule::Oldest},       {"shortest", TKeepRule::ShortestPath},
        {"longest", TKeepRule::LongestPath}, {"first-in", TKeepRule::FirstIn},
        {"not-in", TKeepRule::NotIn},
    };
    const std::size_t nul = value.find('\0');
    const std::string name = value.substr(0, nul);
    for (const TRuleName& rule : kRules) {
        if (rule.Name != name) continue;
        c.Keep.Rule = rule.Rule;
        // The rule alone cannot tell that --keep was given: "--keep first" stores the same as the
        // default, yet must be refused without an action.
        c.KeepGiven = true;
        if (nul == std::string::npos) return true;
        const std::string folder = value.substr(nul + 1);
        if (folder.empty()) {
            error = "wants a folder after " + name;
            return false;
        }
        c.Keep.Folder = ListFolder(folder);
        return true;
    }
    error = "wants newest, oldest, shortest, longest, first, first-in DIR or not-in DIR, not '" + value + "'";
    return false;
}

// Adds the section here because SearchSections also serves find, which has no actions.
std::vector<THelpSection> WithActions(std::vector<THelpSection> sections) {
    sections.push_back(
        {.Heading =
             "Actions on the copies (nothing is changed without one of --trash, --delete, --hardlink,\n"
             "--reflink):",
         .Text =
             R"(  Before a file is touched, it and its group's kept file must still be what the search read
  (the same file, size and modification time) and their bytes must be equal now; a file that
  fails is skipped and named on standard error with why. The kept file is never touched. Each
  file acted on is printed as "<action> <full path>" (trash, delete, hardlink, reflink) after a
  "keep <full path>" line for its group's kept file; the summary goes to standard error.
)",
         .Group = TOptionGroup::Actions});
    return sections;
}

}  // namespace

// The attributes are set at construction, before an option handler can run, so what the handlers
// store in Criteria comes on top of them and is not overwritten.
TDupsCommand::TDupsCommand() {
    SetDupStartupAttributes(Criteria.Attributes);
}

// Built on the first call from the shared search options plus those of dups, then kept until the
// program ends, so the reference stays valid for callers.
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
                 // An empty SavePath is what a command without --save holds, so an empty name
                 // could not be told from no --save.
                 if (v.empty()) {
                     error = "wants a file name";
                     return false;
                 }
                 c.SavePath = WithListExtension(v);
                 return true;
             }},
            {{.Long = "summary",
              .Help = "print one line instead of the list: the groups, their duplicate files (each group's "
                      "files but one) and the bytes that keeping one file of each group gives back, rounded "
                      "and exact (\"3 groups · 4 duplicate files · 742 KB can be freed (760000 bytes)\"). "
                      "Hard links of one file cost nothing, and a file with names outside the list keeps "
                      "its bytes"},
             [](TDupsCommand& c, const std::string&, std::string&) {
                 c.Summary = true;
                 return true;
             }},
            HelpOption<TDupsCommand>(),
            {{.Long = "keep",
              .Value = "RULE",
              .ValuesWithArgument = {"first-in", "not-in"},
              .Group = TOptionGroup::Actions,
              .Help = "the file of each group that stays: first (the group's first in the list: the "
                      "default), newest or oldest (modification time), shortest or longest (full path), "
                      "first-in DIR (the first file below DIR), not-in DIR (the first file not below DIR); "
                      "the first of equals. A group where the rule finds no file is left alone"},
             ApplyKeep},
            ActionOption(TDupAction::Trash, "move the other files of each group to the trash"),
            ActionOption(TDupAction::Delete, "delete the other files of each group for good"),
            ActionOption(TDupAction::HardLink,
                         "replace the other files of each group by hard links to the kept file (on its file "
                         "system only); the path takes the kept file's permissions, owner and times, which "
                         "are named where they differ"),
            ActionOption(TDupAction::Reflink,
                         "let the other files of each group share the kept file's storage (the kernel "
                         "compares the bytes; btrfs, XFS and other file systems that can)"),
            {{.Long = "dry-run",
              .Group = TOptionGroup::Actions,
              .Help = "check and compare as the action would, change nothing, and print what would be done"},
             [](TDupsCommand& c, const std::string&, std::string&) {
                 c.DryRun = true;
                 return true;
             }},
        });
    return table;
}

// The option list comes from the table the parser uses, so a new option appears by itself; the
// prose on defaults and exit status is kept in step by hand.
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

With an action (--trash, --delete, --hardlink, --reflink) each group keeps one file (see --keep)
and the action is done to the others, which are printed instead of the list.
)",
        .Sections =
            WithActions(SearchSections("Attributes (default: every file, hidden ones included, and hidden "
                                       "folders are entered: Directory\nmust be clear, and at least one of "
                                       "the other fourteen attributes set, which every file has):",
                                       "Result:")),
        .Epilogue =
            R"(A folder reached a second time (through a symbolic link or a bind mount) is not walked again.
Exit status: 0 when the search completed (also when nothing was found), 1 on failure (the list
could not be saved whole, the walk failed, a location is empty, missing or no folder, or a file an
action was asked for was skipped: each is named on standard error, the others are searched or
acted on), 2 on bad usage.
)",
        .Options = DupsOptionTable().Options(),
    };
}

bool ParseDupsArguments(const std::vector<std::string>& args, TDupsCommand& command, std::string& error) {
    if (!ParseSearchArguments(DupsOptionTable(), args, command, error)) return false;
    // Help is let through, so "-0 --json --help" still gets the help text instead of an error.
    if (command.Json && command.NulSeparated && !command.Help) {
        error = "-0 and --json exclude each other";
        return false;
    }
    // With an action, --keep and --dry-run are in order, wherever they stood on the command line.
    if (command.Help || command.Action) return true;
    // Nothing is changed without an action; these would seem to promise otherwise.
    if (command.KeepGiven || command.DryRun) {
        // When both were given, only --keep is named, as the error is one line about one option.
        error = std::string(command.KeepGiven ? "--keep" : "--dry-run") + " wants one of " + kActionOptions;
        return false;
    }
    return true;
}

}  // namespace corvid

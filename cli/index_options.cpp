/*
 * Defines the index command's options once, as a table that both the parser and the help read.
 * Parsing walks the arguments and lets each entry's function check its value and store it in the
 * command structure. These functions look at one option at a time, so how options combine is
 * settled by the code that runs the command.
 */
#include "cli/index_options.h"

#include <charconv>

namespace corvid {
namespace {

// --add DIR and --remove DIR: each may come more than once.
TOption<TIndexCommand> FolderOption(std::string_view name, std::string_view help,
                                    std::vector<std::string> TIndexCommand::*folders) {
    // The member pointer picks the list to fill, so --add and --remove share one check. An empty
    // value, as in "--add=", is refused, and the parser puts the option's name in front: "--add
    // wants a folder".
    return {{.Long = name, .Value = "DIR", .Group = TOptionGroup::What, .Help = help},
            [folders](TIndexCommand& c, const std::string& v, std::string& error) {
                if (v.empty()) {
                    error = "wants a folder";
                    return false;
                }
                (c.*folders).push_back(v);
                return true;
            }};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// names and help texts are views of string literals, which last as long.
const TOptionTable<TIndexCommand>& IndexOptionTable() {
    static const TOptionTable<TIndexCommand> table(
        {
            FolderOption(
                "add",
                "add the folder DIR and all below it to the index (\"/\" for all local disks); pseudo and "
                "network file systems below it are left out, DIR itself is always taken",
                &TIndexCommand::Add),
            FolderOption("remove", "take the root folder DIR and all below it out of the index",
                         &TIndexCommand::Remove),
            {{.Long = "status",
              .Group = TOptionGroup::What,
              .Help = "tell the index's roots, entries, size and age, and change nothing"},
             [](TIndexCommand& c, const std::string&, std::string&) {
                 // Only recorded here: RunIndexCommand acts on it before it looks at the folders
                 // to add or remove.
                 c.Status = true;
                 return true;
             }},
            {{.Long = "watch",
              .Group = TOptionGroup::What,
              .Help = "after the update, keep the index fresh until stopped (SIGINT or SIGTERM): file system "
                      "events, and a look at every folder's modification time every --rescan seconds"},
             [](TIndexCommand& c, const std::string&, std::string&) {
                 c.Watch = true;
                 return true;
             }},
            {{.Long = "rescan",
              .Value = "SECONDS",
              .Group = TOptionGroup::What,
              .Help =
                  "with --watch: seconds between two looks at the folders' modification times (default 60)"},
             [](TIndexCommand& c, const std::string& v, std::string& error) {
                 unsigned value = 0;
                 // from_chars skips no spaces and takes no sign for an unsigned number, so " 5",
                 // "+5" and "-5" fail. "60s" parses as 60 but stops before the end of the text,
                 // which the `end` test catches, and a number too large for unsigned sets `ec`.
                 // Zero is refused as well, so "1" and "86400" are the outermost values taken.
                 const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
                 if (v.empty() || ec != std::errc() || end != v.data() + v.size() || value == 0 ||
                     value > 86400) {
                     error = "takes a number of seconds from 1 to 86400, not '" + v + "'";
                     return false;
                 }
                 // A repeated --rescan overwrites the earlier one, unlike the folder options,
                 // which collect.
                 c.RescanSeconds = value;
                 return true;
             }},
            {{.Long = "file",
              .Value = "FILE",
              .Group = TOptionGroup::Where,
              .Help = "the index file (default: names.idx in the data folder, $XDG_DATA_HOME/Corvid+/)"},
             [](TIndexCommand& c, const std::string& v, std::string& error) {
                 // An empty File stands for the default file, so "--file=" has to be refused or it
                 // would quietly choose that one.
                 if (v.empty()) {
                     error = "wants a file name";
                     return false;
                 }
                 c.File = v;
                 return true;
             }},
            HelpOption<TIndexCommand>(),
        },
        {.Name = "", .Apply = [](TIndexCommand&, const std::string& operand, std::string& error) {
             // An operand's message is shown without an option name in front, so it has to be
             // whole and quote the argument itself.
             error = "takes no arguments ('" + operand + "'); name a folder with --add";
             return false;
         }});
    return table;
}

// The sections head the three groups that the table's options use; Output is there for --help
// alone. An option put into another group needs a section of its own here.
TCommandSyntax IndexSyntax() {
    return {
        .Command = "index",
        .Usage = {"[--add DIR] [--remove DIR] [--file FILE]", "--status [--file FILE]",
                  "--watch [--rescan SECONDS] [--file FILE]"},
        .About =
            R"(Builds or updates the kept index of names that `corvid-seek find --index` answers from. The first
run indexes the home folder (or the folders given with --add); later runs list again only the folders
whose modification time moved since, and add or remove roots. A damaged index file, or one written by
another version, is built again.
)",
        .Sections = {{.Heading = "What to do:", .Group = TOptionGroup::What},
                     {.Heading = "Where:", .Group = TOptionGroup::Where},
                     {.Heading = "Output:", .Group = TOptionGroup::Output}},
        .Epilogue =
            R"(With --watch, changes are followed with fanotify on the whole file system where the program has
CAP_SYS_ADMIN, else with inotify watches on at most a quarter of fs.inotify.max_user_watches, given to the
roots' top levels and the folders changed most recently; the other folders are caught up by their
modification times. The index file is written at most every 10 seconds while changes come, and on exit.
Exit status: 0 done, 1 failure, 2 bad usage.
)",
        .Options = IndexOptionTable().Options(),
    };
}

// Options are applied as they are met, so after a failure `command` may be partly filled: "--add
// /a --bogus" returns false with /a already in Add. Callers should use it only on success.
bool ParseIndexArguments(const std::vector<std::string>& args, TIndexCommand& command, std::string& error) {
    return IndexOptionTable().Parse(args, command, error);
}

}  // namespace corvid

/*
 * Adds the options of find to the shared search options and supplies its help text. One static
 * table serves both: ParseFindArguments fills a TFindCommand through its handlers, and FindSyntax
 * lists its options. The handlers only store choices; RunFindCommand later decides whether the
 * index can answer or the disk is walked.
 */
#include "cli/find_options.h"

namespace corvid {

// Built once, on the first call, and kept until the program ends; parser and help share the one
// table, so they cannot list different options.
const TOptionTable<TFindCommand>& FindOptionTable() {
    static const TOptionTable<TFindCommand> table(
        SearchOptionTable(),
        {
            {{.Long = "threads",
              .Value = "N",
              .Group = TOptionGroup::Contents,
              .Help = "read N files at once for the phrase (default: one per core); the paths still come in "
                      "walk order"},
             [](TFindCommand& c, const std::string& v, std::string& error) {
                 // ParseThreadCount stores the number itself. The error quotes the text as typed
                 // and takes its upper limit from kMaxReaderThreads, so the message follows a
                 // change of that limit.
                 if (ParseThreadCount(v, c.ReaderThreads)) return true;
                 error =
                     "takes a number from 1 to " + std::to_string(kMaxReaderThreads) + ", not '" + v + "'";
                 return false;
             }},
            {{.Long = "index",
              .Group = TOptionGroup::NamesAndPlaces,
              .Help =
                  "answer from the kept index (see 'corvid-seek index') when it holds every location, in "
                  "milliseconds; each path is checked on the disk before it is printed. A location it does "
                  "not hold is walked as usual (said on standard error)"},
             [](TFindCommand& c, const std::string&, std::string&) {
                 c.UseIndex = true;
                 return true;
             }},
            {{.Long = "index-file",
              .Value = "FILE",
              .Group = TOptionGroup::NamesAndPlaces,
              .Help = "the index file for --index (default: names.idx in the data folder)"},
             [](TFindCommand& c, const std::string& v, std::string& error) {
                 // FindInIndex reads an empty IndexFile as the default index file, so an empty
                 // name is refused here instead of silently choosing that one.
                 if (v.empty()) {
                     error = "wants a file name";
                     return false;
                 }
                 // Naming an index file asks for the index as well, so --index-file works without
                 // --index.
                 c.UseIndex = true;
                 c.IndexFile = v;
                 return true;
             }},
            NulOption<TFindCommand>("end each path with a NUL byte instead of a newline"),
            HelpOption<TFindCommand>(),
        });
    return table;
}

TCommandSyntax FindSyntax() {
    return {
        .Command = "find",
        .Usage = {"[OPTIONS] [LOCATION ...]"},
        .About =
            R"(Finds files by name, place, attributes, size, dates and contents, and prints the full path of each
match as it is found, in walk order. The summary line goes to standard error.
)",
        .Sections =
            SearchSections("Attributes (default: plain files only: Hidden, System and Directory must be "
                           "clear, and hidden\nfolders are not entered):",
                           "Output:"),
        .Epilogue =
            R"(A folder reached a second time (through a symbolic link or a bind mount) is not walked again.
Exit status: 0 when the search completed (also when nothing was found), 1 on failure (also when a
location is empty, missing or no folder: each is named on standard error, the others are searched),
2 on bad usage.
)",
        .Options = FindOptionTable().Options(),
    };
}

// No combination of find's own options is checked here. --json with --index passes, and
// RunFindCommand settles it by walking the disk with a note on standard error.
bool ParseFindArguments(const std::vector<std::string>& args, TFindCommand& command, std::string& error) {
    return ParseSearchArguments(FindOptionTable(), args, command, error);
}

}  // namespace corvid

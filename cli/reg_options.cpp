/*
 * Turns the arguments of the registry search into a TRegCommand and supplies its help. Small
 * builder functions make table entries, each pairing a description with a callback that checks one
 * value and stores it. ParseRegArguments runs the table first and CheckRequest afterwards, because
 * conflicts between options show only once all are read. RegSyntax takes its options from the same
 * table, so parsing and help cannot drift apart. A callback that returns false must have filled
 * the error text.
 */
#include "cli/reg_options.h"

#include "cli/search_options.h"
#include "platform/ascii.h"

namespace corvid {
namespace {

using TRegOption = TOption<TRegCommand>;

// A bound of --from or --to: a date, with a time or without (the start of the day for --from, its
// last second for --to).
bool ParseBound(const std::string& text, bool end, double& value) {
    // The test works because a day counts as 1 and a time as a fraction of it: 12:00 alone comes
    // back as 0.5, below 1.
    if (!ParseDateBound(text, value) || value < 1) return false;  // a time alone has no day
    // A colon is present whenever a time was given, since ParseDateBound takes no time without
    // one. So --to 2024-03-05 moves to 23:59:59 of that day, while --to "2024-03-05 08:00" stays
    // as it is.
    if (end && text.find(':') == std::string::npos) value += EncodeTime(23, 59, 59);
    return true;
}

TRegOption ModeOption(std::string_view name, std::string_view excluded, std::string_view help,
                      TRegSearchMode mode) {
    // The callback keeps a view of the excluded name, not a copy, so callers must pass text that
    // outlives the table, such as the literals used here.
    return {{.Long = name, .Group = TOptionGroup::What, .Help = help},
            [mode, excluded](TRegCommand& c, const std::string&, std::string& error) {
                // KeyName is the default and so means that no other mode was chosen yet. --value
                // then --data fails, while --value twice passes. The message starts in
                // mid-sentence, made to follow the option's own name.
                if (c.Request.Mode != TRegSearchMode::KeyName && c.Request.Mode != mode) {
                    error = "and --" + std::string(excluded) + " exclude each other";
                    return false;
                }
                c.Request.Mode = mode;
                return true;
            }};
}

TRegOption SwitchOption(std::string_view name, std::vector<std::string_view> aliases, std::string_view help,
                        bool TRegSearchRequest::*flag) {
    return {{.Long = name, .Aliases = std::move(aliases), .Group = TOptionGroup::What, .Help = help},
            [flag](TRegCommand& c, const std::string&, std::string&) {
                // The member pointer picks the flag to set, so one builder serves --delimiter,
                // --whole and --case.
                c.Request.*flag = true;
                return true;
            }};
}

TRegOption BoundOption(std::string_view name, std::string_view help, bool end) {
    return {{.Long = name, .Value = "DATETIME", .Group = TOptionGroup::What, .Help = help},
            [end](TRegCommand& c, const std::string& v, std::string& error) {
                // The value of end is fixed when the table is built, so each of the two options
                // writes its own bound.
                double& bound = end ? c.Request.PeriodEnd : c.Request.PeriodStart;
                if (!ParseBound(v, end, bound)) {
                    error = "wants YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS], not '" + v + "'";
                    return false;
                }
                // Either option turns the period on. With --from alone the end stays at its
                // default of 1e9, which leaves that side open.
                c.Request.UsePeriod = true;
                return true;
            }};
}

bool TakeText(TRegCommand& c, const std::string& text, std::string& error) {
    // A flag rather than an empty Text tells whether a text came, because an empty text is a valid
    // argument: after "" a second text is still refused.
    if (c.TextGiven) {
        error =
            "one search text only ('" + c.Request.Text + "' and '" + text + "'); quote a text with spaces";
        return false;
    }
    c.Request.Text = text;
    c.TextGiven = true;
    return true;
}

TRegOption WhereOption(std::string_view name, std::string_view value, std::string_view help,
                       std::string TRegCommand::*field) {
    return {{.Long = name, .Value = value, .Group = TOptionGroup::Where, .Help = help},
            [field, value](TRegCommand& c, const std::string& v, std::string& error) {
                // An empty value is refused because CheckRequest and the command read an empty
                // field as an option not given.
                if (v.empty()) {
                    // The placeholder shown in the help also chooses the message, so a new
                    // placeholder gets the folder message unless it is added here.
                    error = value == "FILE"   ? "wants a file name"
                            : value == "NAME" ? "wants a name"
                                              : "wants a folder";
                    return false;
                }
                c.*field = v;
                return true;
            }};
}

// What the options cannot tell one at a time.
bool CheckRequest(const TRegCommand& c, std::string& error) {
    // Counts the sources given: --prefix with --hive-file makes 1 + 0 + 1 = 2 and is refused. None
    // at all is fine, as the default prefix is used then.
    if (int(!c.Prefix.empty()) + int(!c.WindowsFolder.empty()) + int(!c.HiveFile.empty()) > 1) {
        error = "--prefix, --windows and --hive-file exclude each other";
        return false;
    }
    if (!c.User.empty() && c.WindowsFolder.empty()) {
        error = "--user chooses a profile of --windows";
        return false;
    }
    // Hive has a default value, so only the flag shows whether the option was there.
    if (!c.HiveGiven) {
        error = "--hive is missing (HKCR, HKCU, HKLM, HKU, HKCC or all)";
        return false;
    }
    if (c.Json && c.NulSeparated) {
        error = "-0 and --json exclude each other";
        return false;
    }
    // Key names are the default mode, so these options need no mode switch but clash with --value
    // and --data. Testing here makes the order on the command line irrelevant.
    if (c.Request.Mode != TRegSearchMode::KeyName && (c.Request.UseDelimiter || c.Request.UsePeriod)) {
        error = "--delimiter, --from and --to apply to key-name searches only";
        return false;
    }
    // Asked last, so the rules above give their own messages first.
    if (std::optional<std::string> refusal = RefusalMessage(c.Request)) {
        error = *refusal;
        return false;
    }
    return true;
}

}  // namespace

const TOptionTable<TRegCommand>& RegOptionTable() {
    // Built on the first call and kept for the rest of the run; later calls get a reference to the
    // same table.
    static const TOptionTable<TRegCommand> table(
        {
            WhereOption("prefix", "DIR", "the Wine prefix (default: $WINEPREFIX, else ~/.wine)",
                        &TRegCommand::Prefix),
            WhereOption("windows", "DIR",
                        "a Windows installation instead (a mounted partition, a backup or a disk image): the "
                        "folder holding Windows/System32/config, in any letter case; its hive files are only "
                        "read",
                        &TRegCommand::WindowsFolder),
            WhereOption("user", "NAME",
                        "with --windows: the profile (its folder's name, or its SID) whose hives are "
                        "HKEY_CURRENT_USER and the user's part of HKEY_CLASSES_ROOT (default: the only one)",
                        &TRegCommand::User),
            WhereOption("hive-file", "FILE",
                        "one Windows registry hive file instead (SOFTWARE, NTUSER.DAT...), searched as "
                        "HKEY_LOCAL_MACHINE\\<its file name>",
                        &TRegCommand::HiveFile),
            {{.Long = "hive",
              .Value = "NAME",
              .Group = TOptionGroup::Where,
              .Help = "HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, "
                      "HKEY_CURRENT_CONFIG, or HKCR, HKCU, HKLM, HKU, HKCC (any case); all: the five, one "
                      "after the other in that order"},
             [](TRegCommand& c, const std::string& v, std::string& error) {
                 // Assigned, not just set, so that a later --hive NAME undoes an earlier --hive
                 // all. In the other order Hive keeps its old value, which does not matter because
                 // RunRegCommand looks at AllHives first.
                 c.AllHives = EqualIgnoringAsciiCase(v, "all");
                 const std::optional<THive> hive = ParseHiveName(v);
                 if (!hive && !c.AllHives) {
                     error =
                         "wants HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, "
                         "HKEY_CURRENT_CONFIG, HKCR, HKCU, HKLM, HKU, HKCC or all, not '" +
                         v + "'";
                     return false;
                 }
                 if (hive) c.Hive = *hive;
                 c.HiveGiven = true;
                 return true;
             }},
            ModeOption("value", "data", "value names containing TEXT (one record per matching value)",
                       TRegSearchMode::ValueName),
            ModeOption("data", "value",
                       "data containing TEXT, of every type, as it is typed: strings (REG_EXPAND_SZ also "
                       "expanded with the prefix's environment), each string of a REG_MULTI_SZ, numbers in "
                       "decimal or 0x-hex (\"300\", \"0x12c\"), other data as hex bytes (\"de ad be ef\" "
                       "or \"deadbeef\"); the extra is all of the key's data as text, each value followed by "
                       "CR LF",
                       TRegSearchMode::StringData),
            SwitchOption("delimiter", {},
                         "key names: TEXT is several terms separated by \";\", each tested by itself",
                         &TRegSearchRequest::UseDelimiter),
            SwitchOption(
                "whole", {},
                "the whole name (or string) must equal TEXT; a TEXT beginning with a hive's name "
                "stands for its last part (\"HKCU\\Software\\Classes\" finds every key named Classes)",
                &TRegSearchRequest::MatchWholeString),
            SwitchOption("case", {"case-sensitive"}, "letter case must match",
                         &TRegSearchRequest::CaseSensitive),
            BoundOption("from",
                        "key names: only keys last written at or after DATETIME (a date alone: the start of "
                        "the day)",
                        false),
            BoundOption("to",
                        "key names: only keys last written at or before DATETIME (a date alone: its last "
                        "second)",
                        true),
            NulOption<TRegCommand>(
                "end each record with a NUL byte and print it exactly; otherwise each record is one "
                "line, with CR and LF inside it written as \\r and \\n"),
            JsonOption<TRegCommand>(
                "print each record as a JSON object on a line of its own: \"hive\", \"key\", \"time\" (the "
                "key's last write, UTC, ISO 8601 with the fraction of a second) and, for a hit of a "
                "value, \"value\", \"type\" (\"REG_SZ\"...) and \"data\": a string, a number, or a list "
                "of strings for REG_MULTI_SZ; other data, and text that is not UTF-8, in base64 as "
                "\"data_base64\""),
            {{.Long = "export",
              .Value = "FILE",
              .Group = TOptionGroup::Output,
              .Help = "also write the keys found, each once with all its values, as a .reg file that "
                      "`wine reg import` and the Registry Editor read (what `wine reg export` writes)"},
             [](TRegCommand& c, const std::string& v, std::string& error) {
                 // RunRegCommand takes an empty path to mean no export, so an empty name would be
                 // ignored in silence if it were accepted.
                 if (v.empty()) {
                     error = "wants a file name";
                     return false;
                 }
                 c.ExportPath = v;
                 return true;
             }},
            HelpOption<TRegCommand>(),
        },
        {.Name = "TEXT", .Apply = TakeText});
    return table;
}

// The line breaks inside the raw strings are part of the help text, so rewrapping a paragraph here
// changes what the user sees.
TCommandSyntax RegSyntax() {
    return {
        .Command = "reg",
        .Usage = {"[OPTIONS] --hive NAME [TEXT]"},
        .About =
            R"(Searches one hive of a Wine prefix's registry, or all five (read from its system.reg, user.reg and
userdef.reg), or of a Windows installation's registry or a single hive file, and prints each result
record as it is found, in walk order:
  <dd MMM yyyy HH:mm:ss>@@<key path>[####<value name or the key's data>]
The time is the key's last-write time in local time; the key path begins with its hive's name.
With --json each record is a JSON object instead. The summary line goes to standard error.

A key-name TEXT is looked for in the key's path below its hive, unless it begins with a hive's name
(long or short): then in the whole path, so a pasted path finds its key. Letter case is ignored for
every letter, as the registry ignores it. A link key shows the values of the key it names.
)",
        .Sections = {{.Heading = "Where:", .Group = TOptionGroup::Where},
                     {.Heading = "What (default: key names; an empty TEXT then lists every key; DATETIME is\n"
                                 "YYYY-MM-DD [HH:MM[:SS]] in local time):",
                      .Group = TOptionGroup::What},
                     {.Heading = "Output:", .Group = TOptionGroup::Output}},
        .Epilogue =
            R"(Exit status: 0 when the search completed (also when nothing was found), 1 on failure (no prefix
or Windows installation, a file a searched hive is read from that is missing or no Wine registry
file or hive or cannot be read, the export that could not be written), 2 on bad usage (also
--windows with several profiles and no --user naming one of them).
)",
        .Options = RegOptionTable().Options(),
    };
}

bool ParseRegArguments(const std::vector<std::string>& args, TRegCommand& command, std::string& error) {
    if (!RegOptionTable().Parse(args, command, error)) return false;
    // Help skips the checks, so that asking for it works without the otherwise required --hive.
    if (command.Help) return true;
    if (!CheckRequest(command, error)) {
        // The message can carry text made elsewhere by RefusalMessage, and callers are promised a
        // single line.
        error = OneLine(error);
        return false;
    }
    return true;
}

}  // namespace corvid

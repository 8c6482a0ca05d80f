// What every sub-command does with bad usage and --help: one line on stderr and status 2; the help
// on stdout naming every option.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/dups_command.h"
#include "cli/find_command.h"
#include "cli/reg_command.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;
using TRunCommand = int (*)(const Strings&, TOutputSink&, std::ostream&);

// One sub-command with its bad argument lists and the texts its help must contain. Since all
// commands share one signature, both tests below loop over the table, and a new command needs only
// a new entry.
struct TCommandCase {
    const char* Name;
    TRunCommand Run;
    // Each inner list is a complete command line of its own and has to be refused by itself, so
    // put only one mistake in each; otherwise one refusal can hide that the other is gone.
    std::vector<Strings> BadUsage;
    // Looked for as plain text anywhere in the help, so an entry need not be an option: reg also
    // lists hive names such as HKCR.
    std::vector<const char*> HelpOptions;
};

// The lists cover unknown options, missing or empty values, values given to plain switches, and
// numbers or dates out of range. 2024-02-30 has the right form but is no day of the calendar, and
// thread counts are tried at both ends, 0 and 257. The entries with a line break inside an
// argument check that the message stays on one line.
const TCommandCase kCommands[] = {
    {
        .Name = "find",
        .Run = RunFindCommand,
        .BadUsage = {{"--bogus"},
                     {"--name"},
                     {"--min-size", "12Q"},
                     {"--max-size", "-5"},
                     {"--modified-after", "2024-02-30"},
                     {"--modified-after", "25:00"},
                     {"--attr", "Hidden"},
                     {"--attr", "Shiny=set"},
                     {"--attr", "Hidden=maybe"},
                     {"--max-level", "70000"},
                     {"--threads", "0"},
                     {"--threads", "257"},
                     {"--threads"},
                     {"--all=yes"},
                     {"/a;/b"},
                     {"--bo\ngus"},  // quoted in the message, still one line
                     {"--min-size", "1\n2"}},
        .HelpOptions = {"--name",
                        "--no-subfolders",
                        "--min-level",
                        "--max-level",
                        "--filter",
                        "--contains",
                        "--case-sensitive",
                        "--whole-word",
                        "--not-containing",
                        "--threads",
                        "--min-size",
                        "--max-size",
                        "--created-before",
                        "--created-after",
                        "--modified-before",
                        "--modified-after",
                        "--accessed-before",
                        "--accessed-after",
                        "--attr",
                        "--all",
                        "--hidden",
                        "-0"},
    },
    {
        .Name = "dups",
        .Run = RunDupsCommand,
        .BadUsage = {{"--bogus"},
                     {"--save"},
                     {"--save="},
                     {"--no-zero=yes"},
                     {"--min-size", "12Q"},
                     {"--attr", "Shiny=set"},
                     {"/a;/b"},
                     {"-00"}},
        .HelpOptions = {"--save", "--no-zero", "--name", "--no-subfolders", "--filter", "--min-size",
                        "--max-size", "--modified-after", "--attr", "--all", "--hidden", "-0"},
    },
    {
        .Name = "reg",
        .Run = RunRegCommand,
        .BadUsage = {{"x"},
                     {"--hive"},
                     {"--hive", "HKXX", "x"},
                     {"--hive", "HKLM", "--bogus"},
                     {"--hive", "HKLM", "a", "b"},
                     {"--hive", "HKLM", "--value", "--data", "x"},
                     {"--hive", "HKLM", "--data", "--value", "x"},
                     {"--hive", "HKLM", "--value"},
                     {"--hive", "HKLM", "--data", ""},
                     {"--hive", "HKLM", "--value", "--delimiter", "x"},
                     {"--hive", "HKLM", "--data", "--from", "2011-01-01", "x"},
                     {"--hive", "HKLM", "--from", "12:00"},
                     {"--hive", "HKLM", "--to", "2011-02-30"},
                     {"--hive", "HKLM", "--whole=yes"},
                     {"--hive", "HKLM", "--prefix="}},
        .HelpOptions = {"--prefix", "--hive", "--value", "--data", "--delimiter", "--whole", "--case",
                        "--case-sensitive", "--from", "--to", "-0", "HKCR", "HKEY_CURRENT_CONFIG"},
    },
};

TEST(Commands, BadUsageIsOneLineAndStatusTwo) {
    for (const TCommandCase& command : kCommands) {
        for (const Strings& args : command.BadUsage) {
            // The command line as a user would type it, so a failure names the arguments that
            // caused it.
            std::string line = command.Name;
            for (const std::string& arg : args) line += " " + arg;
            SCOPED_TRACE(line);
            // Fresh for each run, so that text left by an earlier case cannot satisfy or break
            // this one.
            TStringSink out;
            std::ostringstream err;
            EXPECT_EQ(command.Run(args, out, err), 2);
            EXPECT_TRUE(out.Text.empty());
            const std::string text = err.str();
            // Has to come before the next check: for an empty text find gives npos, and size() - 1
            // wraps round to the same value, so the comparison would pass with nothing printed.
            ASSERT_FALSE(text.empty());
            // The first line break is also the last character, which means exactly one line, and a
            // finished one.
            EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix: "corvid-seek find: " for the first command.
            EXPECT_EQ(text.rfind("corvid-seek " + std::string(command.Name) + ": ", 0), 0u) << text;
        }
    }
}

TEST(Commands, HelpNamesEveryOption) {
    for (const TCommandCase& command : kCommands) {
        SCOPED_TRACE(command.Name);
        TStringSink out;
        std::ostringstream err;
        // Help that was asked for is a success, so it has status 0 and goes to the output, unlike
        // the usage errors above.
        EXPECT_EQ(command.Run({"--help"}, out, err), 0);
        for (const char* option : command.HelpOptions)
            EXPECT_NE(out.Text.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace corvid

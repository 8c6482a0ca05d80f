// The one tokenizer every command's options go through, on a small table: how values are taken, where
// options end, what is an argument, and the message of each kind of bad usage.

#include "cli/option_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/option_table.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

// Handlers write here what they were given, so a test can compare values and their order without
// looking inside the parser.
struct TTarget {
    Strings Applied;  // "name=value" in the order applied
    Strings Operands;
    bool Help = false;
};

// Makes a handler that logs its value and accepts it. The name is captured by value because the
// handler lives on in the static table after this call returns. A switch is logged with nothing
// after the equals sign: "--switch" becomes "switch=".
TApplyOption<TTarget> Record(std::string name) {
    return [name](TTarget& target, const std::string& value, std::string&) {
        target.Applied.push_back(name + "=" + value);
        return true;
    };
}

// Built on the first call and then shared as a constant; what a parse changes is the target, so
// the tests do not affect each other.
const TOptionTable<TTarget>& Table() {
    static const TOptionTable<TTarget> table(
        {
            {{.Long = "switch", .Short = 's', .Help = "a switch"}, Record("switch")},
            {{.Long = "value", .Aliases = {"alias"}, .Value = "V", .Help = "takes a value"}, Record("value")},
            {{.Short = '0', .Help = "short only"}, Record("0")},
            {{.Long = "pick", .Value = "WHAT", .ValuesWithArgument = {"in"}, .Help = "\"in\" takes one more"},
             [](TTarget& target, const std::string& value, std::string&) {
                 // The two parts are joined by a NUL: shown as "|" here.
                 std::string shown = value;
                 // For "--pick in --switch" the handler gets "in", a NUL and "--switch" as one
                 // string, which is logged as "pick=in|--switch". With "out", which is not in
                 // ValuesWithArgument, there is no second part.
                 std::replace(shown.begin(), shown.end(), '\0', '|');
                 target.Applied.push_back("pick=" + shown);
                 return true;
             }},
            {{.Long = "picky", .Value = "N", .Help = "refuses 'bad'"},
             [](TTarget& target, const std::string& value, std::string& error) {
                 // The text leaves out the option's name because the parser puts it in front: the
                 // user reads "--picky wants a good value, not 'bad'".
                 if (value == "bad") {
                     error = "wants a good value, not '" + value + "'";
                     return false;
                 }
                 target.Applied.push_back("picky=" + value);
                 return true;
             }},
            HelpOption<TTarget>(),
        },
        {.Name = "ARG", .Apply = [](TTarget& target, const std::string& operand, std::string& error) {
             // An error about an operand is passed on as it stands, with no name in front, so it
             // has to make sense alone.
             if (operand == "refused") {
                 error = "cannot take '" + operand + "'";
                 return false;
             }
             target.Operands.push_back(operand);
             return true;
         }});
    return table;
}

TEST(OptionParser, TakesValuesOperandsAndTheEndOfOptions) {
    struct Case {
        const char* Name;
        Strings Args;
        Strings Applied;
        Strings Operands;
        bool Help = false;
    };
    // Fields left out of a case are empty or false, and they are compared too: a case without
    // Operands also checks that nothing was taken as one. In "--value=a=b" only the first equals
    // sign splits, which leaves "a=b" as the value. After the first "--" even a second "--" is an
    // operand.
    const Case cases[] = {
        {.Name = "long and short names",
         .Args = {"--switch", "-s", "-0"},
         .Applied = {"switch=", "switch=", "0="}},
        {.Name = "value after =", .Args = {"--value=a=b"}, .Applied = {"value=a=b"}},
        {.Name = "empty value after =", .Args = {"--value="}, .Applied = {"value="}},
        {.Name = "value as the next argument", .Args = {"--value", "x"}, .Applied = {"value=x"}},
        {.Name = "the next argument whatever it holds",
         .Args = {"--value", "--switch"},
         .Applied = {"value=--switch"}},
        {.Name = "an alias", .Args = {"--alias=y"}, .Applied = {"value=y"}},
        {.Name = "options between arguments",
         .Args = {"a", "-s", "b"},
         .Applied = {"switch="},
         .Operands = {"a", "b"}},
        {.Name = "- and the empty text are arguments", .Args = {"-", "", "c"}, .Operands = {"-", "", "c"}},
        {.Name = "-- ends the options",
         .Args = {"-s", "--", "--switch", "-0", "--", "--bogus"},
         .Applied = {"switch="},
         .Operands = {"--switch", "-0", "--", "--bogus"}},
        {.Name = "--help ends the parsing",
         .Args = {"-s", "--help", "--bogus", "--value"},
         .Applied = {"switch="},
         .Help = true},
        {.Name = "-h too", .Args = {"-h", "refused"}, .Help = true},
        {.Name = "a value that takes the next argument too",
         .Args = {"--pick", "in", "--switch", "x", "--pick=in", "y", "--pick", "out", "z"},
         .Applied = {"pick=in|--switch", "pick=in|y", "pick=out"},
         .Operands = {"x", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Handlers append to the target, so each case needs a new one.
        TTarget target;
        std::string error;
        ASSERT_TRUE(Table().Parse(c.Args, target, error)) << error;
        EXPECT_EQ(target.Applied, c.Applied);
        EXPECT_EQ(target.Operands, c.Operands);
        // The "--help" case also shows that the rest is not looked at: "--bogus" and the "--value"
        // without its value after it raise no error.
        EXPECT_EQ(target.Help, c.Help);
    }
}

TEST(OptionParser, SaysWhatIsWrongInOneLine) {
    struct Case {
        Strings Args;
        const char* Error;
    };
    // Parsing stops at the first bad argument and the message names that one. A long option is
    // named without its "=1", while "-s=1" is quoted whole because a short option takes nothing
    // attached. Control characters in an unknown name are escaped, so a line break appears as a
    // backslash and an "n" and the message stays on one line.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"---switch"}, "unknown option ---switch"},
        {{"--Switch"}, "unknown option --Switch"},
        {{"-ss"}, "unknown option -ss"},  // short options do not bundle
        {{"-s=1"}, "unknown option -s=1"},
        {{"-x"}, "unknown option -x"},
        {{"--switch=1"}, "option --switch takes no value"},
        {{"--help="}, "option --help takes no value"},
        {{"--value"}, "option --value needs a value"},
        {{"--pick", "in"}, "option --pick in needs a value"},
        {{"-s", "--alias"}, "option --alias needs a value"},
        {{"--picky", "bad"}, "--picky wants a good value, not 'bad'"},
        {{"--picky=bad"}, "--picky wants a good value, not 'bad'"},
        {{"a", "refused"}, "cannot take 'refused'"},
        {{"--bo\ngus\x01"}, "unknown option --bo\\ngus\\x01"},
        {{"--bogus", "--help"}, "unknown option --bogus"},  // the help comes too late
    };
    for (const Case& c : cases) {
        // The arguments stand in for a case name in the failure trace; brackets show where each
        // begins and ends.
        std::string line;
        for (const std::string& arg : c.Args) line += " [" + arg + "]";
        SCOPED_TRACE(line);
        TTarget target;
        std::string error;
        EXPECT_FALSE(Table().Parse(c.Args, target, error));
        EXPECT_EQ(error, c.Error);
    }
}

// A command's table after a shared one: the shared options and operands act on the command's part.
TEST(OptionParser, ACommandTableTakesTheSharedOptionsFirst) {
    // Deriving from TTarget lets the shared handlers, which take a TTarget&, work on the command's
    // own target.
    struct TCommand : TTarget {
        bool Own = false;
    };
    const TOptionTable<TCommand> table(Table(), {{{.Long = "own", .Help = "the command's own"},
                                                  [](TCommand& c, const std::string&, std::string&) {
                                                      c.Own = true;
                                                      return true;
                                                  }}});
    // The shared options come first and the command's own follow, so the new one is last.
    ASSERT_EQ(table.Options().size(), Table().Options().size() + 1);
    EXPECT_EQ(table.Options().back().Long, "own");
    // The command's table names no operand handler and takes over the shared one.
    EXPECT_EQ(table.Operands().Name, "ARG");
    TCommand command;
    std::string error;
    // One parse crosses both tables: "--own" sets the command's field, "--alias v" is logged under
    // the option's main name as "value=v", and "x" goes to the shared operand handler.
    ASSERT_TRUE(table.Parse({"--own", "--alias", "v", "x"}, command, error)) << error;
    EXPECT_TRUE(command.Own);
    EXPECT_EQ(command.Applied, Strings{"value=v"});
    EXPECT_EQ(command.Operands, Strings{"x"});
}

}  // namespace
}  // namespace corvid

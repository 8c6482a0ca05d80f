#pragma once
// The search options the sub-commands share (names, places, contents, size, dates, attributes),
// parsed into criteria. Each sub-command adds options of its own through a handler.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_criteria.h"

namespace corvid {

// One option as a sub-command's own handler sees it.
class TOptionArgument {
  public:
    TOptionArgument(const std::vector<std::string>& args, std::size_t& index, std::string name,
                    std::string inlineValue, bool hasInline, std::string& error)
        : m_args(args),
          m_index(index),
          m_name(std::move(name)),
          m_inline(std::move(inlineValue)),
          m_hasInline(hasInline),
          m_error(error) {}

    // The option without any "=value".
    const std::string& Name() const { return m_name; }
    // Takes the option's value ("--opt=value" or the next argument); false with an error when none.
    bool Value(std::string& out);
    // False with an error when the option was given a value ("--opt=value").
    bool NoValue();
    void Fail(const std::string& error) { m_error = error; }

  private:
    const std::vector<std::string>& m_args;
    std::size_t& m_index;
    std::string m_name;
    std::string m_inline;
    bool m_hasInline;
    std::string& m_error;
};

enum class TOptionUse {
    NotMine,  // a shared option, or an unknown one
    Taken,
    Failed,  // bad usage; the handler has called Fail or Value has set the error
    Finish,  // stop parsing here (--help): success, the rest is not looked at
};
using TOwnOptions = std::function<TOptionUse(TOptionArgument& option)>;

// Parses `args` into `criteria`, offering every option to `own` first. The attribute options start
// from the attributes `criteria` already holds (--all clears them first, wherever it stands).
// Arguments that are not options are locations (default "."). False with a one-line `error` on bad
// usage.
bool ParseSearchArguments(const std::vector<std::string>& args, TSearchCriteria& criteria,
                          const TOwnOptions& own, std::string& error);

// The text with its control characters written as escapes ("\n", "\x01"): a message that quotes
// an argument stays one line whatever the argument holds.
std::string OneLine(std::string_view text);

// Takes the locations that cannot be searched (an empty text, a missing path, a path that is no
// folder) out of `files` and returns one line for each, saying which and why. The others stay, in
// their order. A location left empty is no search of the current folder.
std::vector<std::string> DropBadLocations(TFileCriteria& files);

// Parses a bound of --modified-after and the like: "YYYY-MM-DD" (a whole day), "HH:MM[:SS]" (a time
// of day) or both, separated by a space or "T". False when the text is none of these.
bool ParseDateBound(const std::string& text, double& value);

// Parses a byte count with an optional K, M or G suffix (powers of 1,024).
bool ParseByteCount(const std::string& text, long long& value);

// Parses the count of --threads: 1 to kMaxReaderThreads.
inline constexpr unsigned kMaxReaderThreads = 256;
bool ParseThreadCount(const std::string& text, unsigned& value);

// Help texts shared by the commands: the location syntax, and the size and date options.
extern const char* const kLocationHelp;
extern const char* const kSizeAndDateHelp;

}  // namespace corvid

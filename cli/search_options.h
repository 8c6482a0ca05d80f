#pragma once
// The search options find and dups share (names, places, contents, size, dates, attributes) as one
// table, and the value parsers and location checks behind them.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_help.h"
#include "cli/option_table.h"
#include "engine/search_criteria.h"

namespace corvid {

// What the shared options and the locations fill in. A command's own arguments derive from it.
struct TSearchArguments {
    TSearchCriteria Criteria;
    // Collected while parsing; FinishSearchArguments puts them into Criteria.
    std::vector<std::string> Locations;
    std::vector<std::string> Filters;
    std::vector<std::pair<std::uint32_t, TFileAttributeStatus>> AttributeChanges;
    bool ClearAttributes = false;  // --all, wherever it stands
};

// The shared options; the arguments that are no options are locations.
const TOptionTable<TSearchArguments>& SearchOptionTable();

// Puts what parsing collected into the criteria: the attribute options start from the attributes
// Criteria already holds (--all clears them first, wherever it stood), the filters in their order, the
// locations (default ".").
void FinishSearchArguments(TSearchArguments& arguments);

// Parses the arguments of a search command with its table, and finishes them. False with a one-line
// `error` on bad usage.
template <class T>
requires std::derived_from<T, TSearchArguments>
bool ParseSearchArguments(const TOptionTable<T>& table, const std::vector<std::string>& args, T& command,
                          std::string& error) {
    if (!table.Parse(args, command, error)) return false;
    FinishSearchArguments(command);
    return true;
}

// The help sections of a search command: the location syntax, the groups of the shared options, then
// the attributes (their defaults differ by command) and the output under the headings given.
std::vector<THelpSection> SearchSections(std::string_view attributesHeading, std::string_view outputHeading);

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

}  // namespace corvid

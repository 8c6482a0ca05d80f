/*
 * Holds the conditions of a search and tests walk entries against them. TSearchCriteria joins five
 * parts, and an entry must pass all of them; the content test comes last because it may read the
 * file. The file part also turns its texts into a folder list, built on demand and cached, so its
 * setters must discard that list whenever an input to it changes. In the date, size and phrase
 * parts, a zero or empty value means no condition.
 */
#include "engine/search_criteria.h"

#include <cmath>

#include "engine/content_scan.h"
#include "engine/text_utils.h"
#include "platform/code_page.h"
#include "platform/file_attributes.h"

namespace corvid {

// ---- TFileCriteria

void TFileCriteria::SetFileName(std::string value) {
    // The comparison has to come before the move, and setting an equal value keeps the cached
    // folder list.
    if (value != m_fileName) Discard();
    m_fileName = std::move(value);
}

void TFileCriteria::SetLocation(std::string value) {
    if (value != m_location) Discard();
    m_location = std::move(value);
}

// Discards the list even when the paths are equal, which is why Assign compares them before
// calling.
void TFileCriteria::SetPaths(std::vector<std::string> value) {
    Discard();
    m_paths = std::move(value);
}

void TFileCriteria::SetSubfolders(bool value) {
    if (value != m_subfolders) Discard();
    m_subfolders = value;
}

void TFileCriteria::SetMinLevel(std::uint16_t value) {
    if (value != m_minLevel) Discard();
    m_minLevel = value;
}

void TFileCriteria::SetMaxLevel(std::uint16_t value) {
    if (value != m_maxLevel) Discard();
    m_maxLevel = value;
}

// Goes through the setters, so the cached folder list survives when the source has the same texts
// and levels. The source's own cached list is not copied.
void TFileCriteria::Assign(const TFileCriteria& source) {
    SetFileName(source.m_fileName);
    SetLocation(source.m_location);
    if (source.m_paths != m_paths) SetPaths(source.m_paths);
    SetFilters(source.m_filters);
    SetSubfolders(source.m_subfolders);
    SetMinLevel(source.m_minLevel);
    SetMaxLevel(source.m_maxLevel);
}

void TFileCriteria::Clear() {
    SetFileName({});
    SetLocation({});
    SetPaths({});
    SetSubfolders(true);
    SetMinLevel(0);
    SetMaxLevel(0);
    // Filters play no part in BuildTargetPaths, so changing them needs no discard.
    m_filters.clear();
}

// The filters are tried in order and the first one that matches decides: ">" lets the entry pass,
// "<" or no prefix rejects it. An entry that no filter matches passes, so a ">" filter only has an
// effect when it stands before an excluding filter that would match the same entry.
bool TFileCriteria::Matches(std::string_view folder, std::string_view name) const {
    if (m_filters.empty()) return true;
    std::string text;
    text.reserve(folder.size() + name.size() + 1);
    text.append(folder).append(name);
    // "*." then selects names without an extension.
    std::size_t slash = text.rfind('/');
    // The search for a dot starts at the last slash, so dots in folder names do not count:
    // "/a.b/readme" is tested as "/a.b/readme.".
    if (text.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) text += '.';
    for (const std::string& filter : m_filters) {
        if (!filter.empty() && filter[0] == '>') {
            if (WildcardMatch(text, std::string_view(filter).substr(1))) return true;
        } else {
            std::string_view pattern = filter;
            if (!pattern.empty() && pattern[0] == '<') pattern.remove_prefix(1);
            if (WildcardMatch(text, pattern)) return false;
        }
    }
    return true;
}

// The first call writes m_targets although the method is const, so threads sharing one object must
// not make that call at the same time. The returned reference holds only until a setter discards
// the list.
const TTargetPaths& TFileCriteria::GetTargetPaths() const {
    if (!m_targets)
        m_targets = BuildTargetPaths(m_fileName, m_location, m_paths, m_subfolders, m_minLevel, m_maxLevel);
    return *m_targets;
}

// ---- TAttributesCriteria

const std::array<TAttributeProperty, 15>& AttributeProperties() {
    // The order matters: FillCriteria pairs these entries with the request's attribute boxes by
    // array position, not by Index, which skips 4 and 16.
    static const std::array<TAttributeProperty, 15> kProperties = {{
        {"Readonly", 1, kAttrReadonly},
        {"Hidden", 2, kAttrHidden},
        {"System", 3, kAttrSystem},
        {"Directory", 5, kAttrDirectory},
        {"Archive", 6, kAttrArchive},
        {"Device", 7, kAttrDevice},
        {"Normal", 8, kAttrNormal},
        {"Temporary", 9, kAttrTemporary},
        {"SparseFile", 10, kAttrSparseFile},
        {"ReparsePoint", 11, kAttrReparsePoint},
        {"Compressed", 12, kAttrCompressed},
        {"Offline", 13, kAttrOffline},
        {"NotContentIndexed", 14, kAttrNotContentIndexed},
        {"Encrypted", 15, kAttrEncrypted},
        {"Virtual", 17, kAttrVirtual},
    }};
    return kProperties;
}

// The pointer refers to the static table, so it stays valid and the caller must not free it.
const TAttributeProperty* FindAttributeProperty(std::string_view name) {
    std::string key = FoldCase(name);
    for (const TAttributeProperty& p : AttributeProperties())
        if (FoldCase(p.Name) == key) return &p;
    return nullptr;
}

TFileAttributeStatus TAttributesCriteria::Status(std::uint32_t bit) const {
    if (SetMask & bit) return fsSet;
    if (UnsetMask & bit) return fsUnset;
    if (AnySetMask & bit) return fsAnySet;
    if (AnyUnsetMask & bit) return fsAnyUnset;
    return fsIgnore;
}

// Clearing the bit in all four masks first leaves it in at most one of them, so Status can report
// a single answer; fsIgnore leaves it in none.
void TAttributesCriteria::SetStatus(std::uint32_t bit, TFileAttributeStatus status) {
    SetMask &= ~bit;
    UnsetMask &= ~bit;
    AnySetMask &= ~bit;
    AnyUnsetMask &= ~bit;
    switch (status) {
        case fsSet:
            SetMask |= bit;
            break;
        case fsUnset:
            UnsetMask |= bit;
            break;
        case fsAnySet:
            AnySetMask |= bit;
            break;
        case fsAnyUnset:
            AnyUnsetMask |= bit;
            break;
        case fsIgnore:
            break;
    }
}

// Every SetMask bit must be present and every UnsetMask bit absent, while the two "any" masks ask
// for just one present or one absent bit. With only AnySetMask = 0x6, attributes 0x2 pass and 0x1
// fail. An empty "any" mask needs its own test, since an AND with zero could never succeed.
bool TAttributesCriteria::Matches(std::uint32_t attr) const {
    return (attr & SetMask) == SetMask && (attr & UnsetMask) == 0 &&
           (AnySetMask == 0 || (attr & AnySetMask) != 0) &&
           (AnyUnsetMask == 0 || (~attr & AnyUnsetMask) != 0);
}

// ---- TDateTimeCriteria

namespace {

// Compared in whole milliseconds: the day fractions of two equal clock times need not be equal
// doubles, and 14:00:00 must not miss a "before 14:00:00" bound by a rounding error.
constexpr std::int64_t kMsPerDay = 86400000;

// The integer part of a TDateTime counts days and the fraction is the time of day: 0.25 becomes
// 21,600,000 ms, or 06:00.
std::int64_t Ms(TDateTime v) {
    return std::llround(v * static_cast<double>(kMsPerDay));
}

// -1: V before the bound, 0: equal, 1: after; by the bound's form (date only, time only, both).
int CompareToBound(TDateTime v, TDateTime bound) {
    const std::int64_t vm = Ms(v), bm = Ms(bound);
    std::int64_t lhs = vm, rhs = bm;
    // A bound that is a multiple of a day has no time part, so V is cut to the start of its day: V
    // = 100.75 against bound 100 compares equal.
    if (bm % kMsPerDay == 0) {
        lhs = vm / kMsPerDay * kMsPerDay;  // the whole day of V
    } else if (bm / kMsPerDay == 0) {
        lhs = vm % kMsPerDay;  // the time of day of V
    }
    return lhs < rhs ? -1 : lhs > rhs ? 1 : 0;
}

// Both tests include equality, so a date-only bound accepts its whole day whether used as "before"
// or "after".
bool PassesBefore(TDateTime v, TDateTime bound) {
    return CompareToBound(v, bound) <= 0;
}
bool PassesAfter(TDateTime v, TDateTime bound) {
    return CompareToBound(v, bound) >= 0;
}

bool PassesPair(TFileTime time, TDateTime before, TDateTime after) {
    // Without bounds the time is not even converted, so its value does not matter; NeedsStat
    // relies on this when it reports that no stat is needed.
    if (before == 0 && after == 0) return true;
    TDateTime v = FileTimeToLocalDateTime(time);
    return (before == 0 || PassesBefore(v, before)) && (after == 0 || PassesAfter(v, after));
}

}  // namespace

bool TDateTimeCriteria::Matches(TFileTime created, TFileTime modified, TFileTime accessed) const {
    return PassesPair(created, CreatedBefore, CreatedAfter) &&
           PassesPair(modified, ModifiedBefore, ModifiedAfter) &&
           PassesPair(accessed, AccessedBefore, AccessedAfter);
}

// Must name the same six bounds as Matches, because NeedsStat uses it to decide whether the
// entry's times have to be fetched.
bool TDateTimeCriteria::Any() const {
    return CreatedBefore != 0 || CreatedAfter != 0 || ModifiedBefore != 0 || ModifiedAfter != 0 ||
           AccessedBefore != 0 || AccessedAfter != 0;
}

// ---- TContentCriteria

void TContentCriteria::SetPhrase(std::string value) {
    // AnsiText holds the phrase as given, so comparing with it avoids converting an unchanged
    // phrase again.
    if (value != m_variants.AnsiText) m_variants = MakeStringVariants(value);
}

void TContentCriteria::Assign(const TContentCriteria& source) {
    SetPhrase(source.Phrase());
    Options = source.Options;
}

void TContentCriteria::Clear() {
    SetPhrase({});
    Options = 0;
}

bool TContentCriteria::Matches(const std::string& path) const {
    if (m_variants.AnsiText.empty()) return true;
    return ScanFile(path, m_variants, Options).value_or(false);
}

bool TContentCriteria::Matches(const std::string& folder, const TFindData& entry) const {
    // Tested before the pseudo file system check, so without a phrase those entries still pass.
    if (m_variants.AnsiText.empty()) return true;
    if (entry.OnPseudoFileSystem) return false;
    if (entry.FolderFd >= 0) {
        TListedEntry listed;
        // The device is handed on only if the walk has checked it; otherwise CheckedDevice keeps
        // its default.
        if (entry.FolderDeviceChecked) listed.CheckedDevice = static_cast<dev_t>(entry.FolderDevice);
        listed.RegularFile = ListedAsPlainFile(entry.Attr);
        // The temporary string lives until the whole expression ends, so the name pointer stays
        // valid during the scan.
        return ScanFileAt(entry.FolderFd, std::string(entry.Name).c_str(), m_variants, Options,
                          kScanBlockSize, {}, listed)
            .value_or(false);
    }
    std::string path;
    path.reserve(folder.size() + entry.Name.size());
    // No separator is added, so the folder must already end in "/".
    path.append(folder).append(entry.Name);
    return Matches(path);
}

// ---- TSearchCriteria

void TSearchCriteria::Assign(const TSearchCriteria& source) {
    Files.Assign(source.Files);
    Attributes.Assign(source.Attributes);
    TimeStamps.Assign(source.TimeStamps);
    Size.Assign(source.Size);
    Content.Assign(source.Content);
}

void TSearchCriteria::Clear() {
    Files.Clear();
    Attributes.Clear();
    TimeStamps.Clear();
    Size.Clear();
    Content.Clear();
}

bool TSearchCriteria::Matches(const std::string& folder, const TFindData& entry) const {
    // The && stops at the first failure, so a rejected entry's content is never scanned.
    return MatchesBeforeContent(folder, entry) && Content.Matches(folder, entry);
}

bool TSearchCriteria::MatchesBeforeContent(const std::string& folder, const TFindData& entry) const {
    return Attributes.Matches(entry.Attr) && Size.Matches(entry.Size) &&
           TimeStamps.Matches(entry.Created, entry.Modified, entry.Accessed) &&
           Files.Matches(folder, entry.Name);
}

// Must cover each criterion that reads stat data: a new one left out here would be tested against
// values that were not fetched.
bool TSearchCriteria::NeedsStat() const {
    return (Attributes.AllMasks() & kAttrNeedingStat) != 0 || Size.Min != 0 || Size.Max != 0 ||
           TimeStamps.Any();
}

}  // namespace corvid

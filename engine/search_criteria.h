#pragma once
// What a search looks for: names and places, attributes, times, size and contents. Criteria are
// values: the engine copies them at the start of a search, so the caller may change its own copy
// while a search runs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_options.h"
#include "engine/target_paths.h"
#include "platform/file_time.h"
#include "platform/find_data.h"

namespace corvid {

class TCustomCriteria {
  public:
    virtual ~TCustomCriteria() = default;
    virtual void Clear() = 0;
};

// Names, places and the include/exclude filters.
class TFileCriteria : public TCustomCriteria {
  public:
    const std::string& FileName() const { return m_fileName; }
    void SetFileName(std::string value);
    const std::string& Location() const { return m_location; }
    void SetLocation(std::string value);
    const std::vector<std::string>& Paths() const { return m_paths; }
    void SetPaths(std::vector<std::string> value);
    const std::vector<std::string>& Filters() const { return m_filters; }
    void SetFilters(std::vector<std::string> value) { m_filters = std::move(value); }
    bool Subfolders() const { return m_subfolders; }
    void SetSubfolders(bool value);
    std::uint16_t MinLevel() const { return m_minLevel; }
    void SetMinLevel(std::uint16_t value);
    std::uint16_t MaxLevel() const { return m_maxLevel; }
    void SetMaxLevel(std::uint16_t value);

    void Assign(const TFileCriteria& source);
    void Clear() override;

    // The filter test on folder + name (a name without extension is tested with "." appended).
    bool Matches(std::string_view folder, std::string_view name) const;

    // The folder list, built on first demand and kept until a change of the texts above discards it.
    const TTargetPaths& GetTargetPaths() const;

  private:
    void Discard() { m_targets.reset(); }

    std::string m_fileName;
    std::string m_location;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_filters;
    bool m_subfolders = true;
    std::uint16_t m_minLevel = 0;
    std::uint16_t m_maxLevel = 0;
    mutable std::optional<TTargetPaths> m_targets;
};

enum TFileAttributeStatus : std::uint8_t { fsIgnore, fsSet, fsUnset, fsAnySet, fsAnyUnset };

struct TAttributeProperty {
    std::string_view Name;
    int Index;
    std::uint32_t Bit;
};
// The fifteen attribute properties, in order (Readonly, Hidden, System, Directory, ...).
const std::array<TAttributeProperty, 15>& AttributeProperties();
// The property of that name (ignoring case), or nullptr.
const TAttributeProperty* FindAttributeProperty(std::string_view name);

class TAttributesCriteria : public TCustomCriteria {
  public:
    // Hidden, System and Directory must be clear: plain files only, hidden folders not entered.
    TAttributesCriteria() = default;

    TFileAttributeStatus Status(std::uint32_t bit) const;
    void SetStatus(std::uint32_t bit, TFileAttributeStatus status);

    std::uint32_t SetMask = 0;
    std::uint32_t UnsetMask = 0x16;
    std::uint32_t AnySetMask = 0;
    std::uint32_t AnyUnsetMask = 0;

    void Assign(const TAttributesCriteria& source) { *this = source; }
    // Every attribute ignored (unlike a fresh object).
    void Clear() override { SetMask = UnsetMask = AnySetMask = AnyUnsetMask = 0; }
    bool Matches(std::uint32_t attr) const;
    std::uint32_t AllMasks() const { return SetMask | UnsetMask | AnySetMask | AnyUnsetMask; }
};

// Created, modified and accessed bounds; 0 is no bound. A bound without a time part is a whole day,
// one without a date part a time of day on any date.
class TDateTimeCriteria : public TCustomCriteria {
  public:
    TDateTime CreatedBefore = 0, CreatedAfter = 0;
    TDateTime ModifiedBefore = 0, ModifiedAfter = 0;
    TDateTime AccessedBefore = 0, AccessedAfter = 0;

    void Assign(const TDateTimeCriteria& source) { *this = source; }
    void Clear() override { *this = TDateTimeCriteria(); }
    bool Matches(TFileTime created, TFileTime modified, TFileTime accessed) const;
    bool Any() const;
};

class TSizeCriteria : public TCustomCriteria {
  public:
    std::int64_t Min = 0;
    std::int64_t Max = 0;

    void Assign(const TSizeCriteria& source) { *this = source; }
    void Clear() override { Min = Max = 0; }
    bool Matches(std::int64_t size) const { return (Min == 0 || size >= Min) && (Max == 0 || size <= Max); }
};

class TContentCriteria : public TCustomCriteria {
  public:
    const std::string& Phrase() const { return m_variants.AnsiText; }
    void SetPhrase(std::string value);
    const TStringVariants& Variants() const { return m_variants; }
    TContentSearchOptions Options = 0;

    void Assign(const TContentCriteria& source);
    void Clear() override;
    // An empty phrase passes everything; a file that cannot be read fails, whatever csoNegate says.
    bool Matches(const std::string& path) const;
    // The same for the entry of a walk: opened relative to its folder when the walk has it open;
    // an entry of a pseudo file system is never read, so it fails.
    bool Matches(const std::string& folder, const TFindData& entry) const;

  private:
    TStringVariants m_variants;
};

class TSearchCriteria : public TCustomCriteria {
  public:
    TFileCriteria Files;
    TAttributesCriteria Attributes;
    TDateTimeCriteria TimeStamps;
    TSizeCriteria Size;
    TContentCriteria Content;

    void Assign(const TSearchCriteria& source);
    void Clear() override;

    // The entry test, cheapest first: attributes, size, times, filters, content.
    bool Matches(const std::string& folder, const TFindData& entry) const;
    // Every test but the content's: the cheap ones, run before any read.
    bool MatchesBeforeContent(const std::string& folder, const TFindData& entry) const;
    // Whether Matches needs a stat of the entry (size, times, read-only or sparse bits).
    bool NeedsStat() const;
};

}  // namespace corvid

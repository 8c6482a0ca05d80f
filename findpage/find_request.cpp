/*
 * Translates the values of a search form into a TSearchCriteria. CategoryMasks first expands the
 * ticked file categories into name masks; FillCriteria takes that text, lets FileNameMasks choose
 * between it and the typed name, and then sets the content, attribute, size and date conditions.
 * An input left off becomes the zero or empty value that the criteria treat as no condition.
 */
#include "findpage/find_request.h"

#include "platform/file_time.h"

namespace corvid {
namespace {

const char* const kMovies[] = {"mov", "avi", "mp4", "wmv", "vob", "mkv",  "flv", "MPG",   "MPEG", "3GP",
                               "3g2", "swf", "rm",  "asf", "asx", "divx", "dvx", "movie", "mpeg4"};
const char* const kMusic[] = {"mp3", "ogg",  "wma", "wav", "ape", "flac",
                              "mid", "midi", "kar", "cda", "AAC", "wave"};
const char* const kImages[] = {"bmp", "jpg", "jpeg", "gif", "png", "TIF", "TIFF", "dib", "psd", "pspimage"};
const char* const kOffice[] = {"doc", "xls", "ppt", "mdb", "docx", "xlsx", "pptx", "accdb"};

// Taking the array by reference keeps its length N, which the loop needs. Prefix "rep" with the
// movie list gives "rep*.mov;rep*.avi;" and so on; SplitList drops the empty piece after the last
// ";".
template <std::size_t N>
void AddMasks(QString& out, const QString& prefix, const char* const (&extensions)[N]) {
    for (const char* ext : extensions)
        out += prefix + QStringLiteral("*.") + QLatin1String(ext) + QLatin1Char(';');
}

// Checked boxes share one "any" mask, so with Hidden and System both checked an entry needs only
// one of them. An unchecked box is a real condition, as the attribute must then be absent; only
// the partial state ignores it.
TFileAttributeStatus StatusOfBox(Qt::CheckState state) {
    switch (state) {
        case Qt::Unchecked:
            return fsUnset;
        case Qt::Checked:
            return fsAnySet;
        case Qt::PartiallyChecked:
            return fsIgnore;
    }
    return fsIgnore;
}

// The date gives the whole days and the time adds the fraction. A time alone stays below 1, which
// CompareToBound takes as a time of day on any date.
TDateTime BoundValue(const TDateBound& b) {
    TDateTime v = 0;
    if (b.DateOn && b.Date.isValid()) v = EncodeDate(b.Date.year(), b.Date.month(), b.Date.day());
    if (b.TimeOn && b.Time.isValid()) v += EncodeTime(b.Time.hour(), b.Time.minute(), b.Time.second());
    return v;
}

}  // namespace

// The 64-bit result keeps the products in FillCriteria from overflowing 32 bits: 4 GB is
// 4,294,967,296 bytes.
std::int64_t SizeUnitBytes(TSizeUnit unit) {
    switch (unit) {
        case suBytes:
            return 1;
        case suKB:
            return 1024;
        case suMB:
            return 1024 * 1024;
        case suGB:
            return 1024LL * 1024 * 1024;
    }
    return 1;
}

QString CategoryMasks(const TFindRequest& r) {
    QString masks;
    if (r.Movies) AddMasks(masks, r.FileName, kMovies);
    if (r.Music) AddMasks(masks, r.FileName, kMusic);
    if (r.Images) AddMasks(masks, r.FileName, kImages);
    if (r.OfficeDocuments) AddMasks(masks, r.FileName, kOffice);
    return masks;
}

// Category masks already contain the typed name as their prefix, so they replace it. Otherwise a
// name without a dot becomes a prefix search: "report" turns into "report*", while "a.txt" stays
// as typed.
QString FileNameMasks(const TFindRequest& r, const QString& categoryMasks) {
    if (!categoryMasks.isEmpty()) return categoryMasks;
    return r.FileName.contains(QLatin1Char('.')) ? r.FileName : r.FileName + QLatin1Char('*');
}

// Paths, levels and filters are not touched, so C keeps whatever it held for them.
void FillCriteria(const TFindRequest& r, const QString& categoryMasks, TSearchCriteria& c) {
    c.Files.SetFileName(FileNameMasks(r, categoryMasks).toStdString());
    c.Files.SetLocation(r.SelectedLocations.join(QLatin1Char('\n')).toStdString());
    c.Files.SetSubfolders(r.Subfolders);
    c.Content.SetPhrase(r.Phrase.toStdString());
    c.Content.Options =
        static_cast<TContentSearchOptions>((r.CaseSensitive ? csoCaseSensitive : 0) |
                                           (r.WholeWord ? csoWholeWord : 0) | (r.Excluded ? csoNegate : 0));
    const auto& properties = AttributeProperties();
    // Each listed bit gets a new status, which also replaces the default UnsetMask of a fresh
    // object.
    for (std::size_t i = 0; i < properties.size(); ++i)
        c.Attributes.SetStatus(properties[i].Bit, StatusOfBox(r.Attributes[i]));
    c.Size.Min = r.SizeMin * SizeUnitBytes(r.SizeMinUnit);
    c.Size.Max = r.SizeMax * SizeUnitBytes(r.SizeMaxUnit);
    c.TimeStamps.Clear();
    c.TimeStamps.CreatedBefore = BoundValue(r.Dates[CreatedBefore]);
    c.TimeStamps.CreatedAfter = BoundValue(r.Dates[CreatedAfter]);
    c.TimeStamps.ModifiedBefore = BoundValue(r.Dates[ModifiedBefore]);
    c.TimeStamps.ModifiedAfter = BoundValue(r.Dates[ModifiedAfter]);
    c.TimeStamps.AccessedBefore = BoundValue(r.Dates[AccessedBefore]);
    c.TimeStamps.AccessedAfter = BoundValue(r.Dates[AccessedAfter]);
}

}  // namespace corvid

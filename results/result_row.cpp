/*
 * Builds rows from saved lists and turns rows of either kind into cell texts. CellCount sets the
 * bounds, CellText chooses between saved texts and texts formatted from values, and ShownCellText
 * and CellTexts build on it. A deleted size or an added missing mark is laid over the row when its
 * text is made, so the saved cells stay as they were read.
 */
#include "results/result_row.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "results/row_texts.h"
#include "results/sort_keys.h"

namespace corvid {
namespace {

QString RepeatedMark(int times) {
    QString marks;
    for (int i = 0; i < times; ++i) marks += kMissingMark;
    return marks;
}

}  // namespace

TResultRow MakeSavedRow(const QByteArray& caption, const QStringList& cells, std::int32_t imageIndex) {
    TResultRow row;
    row.Name = caption.toStdString();
    // Without cells Folder stays null, and CellCount then counts no Location.
    if (!cells.isEmpty()) row.Folder = std::make_shared<const std::string>(cells[0].toUtf8().toStdString());
    // Set even when nothing follows the Location, since IsReopened tests for a non-null pointer.
    row.SavedCells = std::make_shared<const QStringList>(cells.mid(1));
    row.ImageIndex = imageIndex;
    // The texts are the file's; what they stand for is read once here, never again from the texts.
    const bool folder = imageIndex == 1 || cells.value(kTypeCell) == QLatin1String("Directory") ||
                        cells.value(kSizeCell) == QLatin1String("Folder");
    row.Kind = folder ? TRowKind::Folder : TRowKind::File;
    row.SavedMissing = cells.value(kModifiedCell).contains(kMissingMark);
    const std::optional<std::uint64_t> bytes = DecimalTextValue(cells.value(kDupBytes));
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A number above the int64 range, such as 9223372036854775808, counts as no size; the cast
    // could not hold it.
    row.Size = bytes && *bytes <= kLargest ? static_cast<std::int64_t>(*bytes) : kNoSize;
    return row;
}

TResultRow MakeSavedRow(const QString& caption, const QStringList& cells, std::int32_t imageIndex) {
    return MakeSavedRow(caption.toUtf8(), cells, imageIndex);
}

int CellCount(const TResultRow& row) {
    int count = 0;
    if (row.IsReopened())
        count = static_cast<int>(row.SavedCells->size()) + (row.Folder ? 1 : 0);
    else
        count = row.List == TRowList::Duplicate ? kDupCellCount : 4;
    // A reopened row with only a Location counts 1. One added missing mark raises that to 3, so a
    // Modified cell exists to carry the blanks, and the Size between them reads as empty.
    if (row.SizeDeleted) count = std::max(count, kSizeCell + 1);
    if (row.MissingMarks > 0) count = std::max(count, kModifiedCell + 1);
    return count;
}

QString CellText(const TResultRow& row, int cell) {
    if (cell < 0 || cell >= CellCount(row)) return {};
    if (cell == kLocationCell) return row.Location();
    if (cell == kSizeCell && row.SizeDeleted) return QStringLiteral("Deleted");
    QString text;
    if (row.IsReopened()) {
        // SavedCells starts after the Location, so cell 1 is entry 0; value() gives an empty text
        // past its end.
        text = row.SavedCells->value(cell - 1);
    } else {
        const bool duplicate = row.List == TRowList::Duplicate;
        const bool plain = row.List == TRowList::FoundPlain;
        switch (cell) {
            case kSizeCell:
                if (duplicate) return KilobyteText(row.Size);
                return plain && row.IsFolder() ? QStringLiteral("Folder") : FileSizeText(row.Size);
            case kModifiedCell:
                text = ModifiedText(row.Modified);
                break;
            case kDupCrc:  // the Find Files list's Type
                if (duplicate) return QString::number(row.Crc);
                if (plain) return {};
                return row.IsFolder() ? QStringLiteral("Directory") : FileTypeName(row.Caption());
            case kDupBytes:
                return QString::number(row.Size);
        }
    }
    // Both kinds of row reach this, so marks added after loading follow the text the file gave.
    if (cell == kModifiedCell) text += RepeatedMark(row.MissingMarks);
    return text;
}

QString ShownCellText(const TResultRow& row, int cell) {
    // Only a duplicate row has a byte count: a search's row, or a reopened one whose Bytes cell gave it.
    const bool duplicate = row.IsReopened() ? row.Size != kNoSize : row.List == TRowList::Duplicate;
    // A duplicate of 16 bytes is saved as "1KB" but shown as "16 Bytes". "Deleted" takes
    // precedence over a known byte count.
    if (cell == kSizeCell && duplicate && !row.SizeDeleted && cell < CellCount(row))
        return FileSizeText(row.Size);
    return CellText(row, cell);
}

QStringList CellTexts(const TResultRow& row) {
    QStringList texts;
    for (int cell = 0; cell < CellCount(row); ++cell) texts << CellText(row, cell);
    return texts;
}

bool CarriesMissingMark(const TResultRow& row) {
    // MissingMarks counts the marks added since the row was made; one already in the file's text
    // is known only through SavedMissing.
    return row.MissingMarks > 0 || row.SavedMissing;
}

}  // namespace corvid

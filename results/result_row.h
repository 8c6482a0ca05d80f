#pragma once
// One row of a file result list. A search's row holds values: the file's folder and name as the
// file system gave their bytes, its size, time and checksum; its texts are made when a view, a sort
// or a save asks (see CellText). A row reopened from a saved list holds the texts the file gave and
// shows and saves them as they were.
//
// Cells, as shown and saved: 0 Location (the folder, ending in "/"), 1 Size, 2 Modified, then per
// list 3 Type (Find Files) or 3 Crc and 4 Bytes (Find Duplicate Files). The caption is the name.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_time.h"

namespace corvid {

enum TCell : int { kLocationCell = 0, kSizeCell = 1, kModifiedCell = 2, kTypeCell = 3 };
enum TDupCell : int { kDupLocation = 0, kDupSize = 1, kDupModified = 2, kDupCrc = 3, kDupBytes = 4 };
inline constexpr int kDupCellCount = 5;

// The missing mark: four blanks appended to a row's Modified text.
inline const QString kMissingMark = QStringLiteral("    ");

// Which list a search's row belongs to, and so which cells it has and how they read.
enum class TRowList : std::uint8_t {
    Found,       // a Find Files row
    FoundPlain,  // the same, made with "Don't draw icons": no type, "Folder" for a folder's size
    Duplicate,   // a Find Duplicate Files row
};

// What the row stands for. A search knows it from the entry's attributes; a reopened row from what
// its file says (see MakeSavedRow).
enum class TRowKind : std::uint8_t { File, Folder };

// A reopened row that gives no byte count (a Find Files list, or a Bytes text that is no number).
inline constexpr std::int64_t kNoSize = -1;

struct TResultRow {
    std::shared_ptr<const std::string> Folder;  // shared by the rows of one folder
    std::string Name;
    // Bytes: of a search's entry (0 for a folder); of a reopened row the number its Bytes cell
    // holds, kNoSize when it holds none.
    std::int64_t Size = 0;
    TDateTime Modified = 0;
    // The texts after the Location of a row read from a saved list; none for a search's row.
    std::shared_ptr<const QStringList> SavedCells;
    std::uint32_t Crc = 0;  // the duplicate list's CRC-32, 0 until the file was read
    std::int32_t ImageIndex = -1;
    std::uint16_t MissingMarks = 0;  // how often the missing mark was appended to Modified
    TRowList List = TRowList::Found;
    TRowKind Kind = TRowKind::File;
    bool SizeDeleted = false;   // "Deleted" stands in the Size column
    bool SavedMissing = false;  // a reopened row whose Modified text already carried the missing mark

    bool IsFolder() const { return Kind == TRowKind::Folder; }
    // Read from a saved list: it shows and saves the texts its file gave.
    bool IsReopened() const { return SavedCells != nullptr; }
    // Bytes 0: what "Remove Zero Size Files" removes.
    bool ZeroSize() const { return Size == 0; }

    QString Caption() const { return QString::fromUtf8(Name); }
    QString Location() const { return Folder ? QString::fromUtf8(*Folder) : QString(); }
    QString FullPath() const { return Location() + Caption(); }
    // The path as the file system knows it: the bytes a file is opened by.
    std::string FullPathBytes() const { return Folder ? *Folder + Name : Name; }
};

using TResultRows = std::vector<TResultRow>;

// A row as a saved list describes it: its caption and its cells (Location first), as texts. What the
// texts stand for is read here, once: a folder (image 1, Type "Directory" or Size "Folder"), the
// missing mark in Modified, and the byte count of a Bytes cell that holds a plain decimal number.
TResultRow MakeSavedRow(const QByteArray& caption, const QStringList& cells, std::int32_t imageIndex);
TResultRow MakeSavedRow(const QString& caption, const QStringList& cells, std::int32_t imageIndex);

// How many cells the row has: four for a Find Files row, five for a duplicate row, and for a
// reopened row as many as its file gave (or more, once "Deleted" or a missing mark was written).
int CellCount(const TResultRow& row);
// The text of a cell as the list shows it and a saved list stores it; empty past the last cell.
QString CellText(const TResultRow& row, int cell);
// The text of a cell as the list shows it: as CellText, but the duplicate list's Size reads as the Find
// Files list's ("16 Bytes", "19.1 MB") wherever the row knows its byte count. Saved lists keep their own
// texts.
QString ShownCellText(const TResultRow& row, int cell);
// Every cell's text, Location first.
QStringList CellTexts(const TResultRow& row);
// The Modified text carries the missing mark.
bool CarriesMissingMark(const TResultRow& row);

}  // namespace corvid

#pragma once
// What the Find Files page's controls say, as plain data, and how it becomes the engine's criteria.
// The window copies its controls into a TFindRequest; tests build one directly.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

#include "engine/search_criteria.h"

namespace corvid {

// One of the twelve date boxes pairs: "Date:" and "Time:" with their pickers.
struct TDateBound {
    bool DateOn = false;
    QDate Date;
    bool TimeOn = false;
    QTime Time;
};

enum TDateBoundIndex {
    CreatedBefore,
    CreatedAfter,
    ModifiedBefore,
    ModifiedAfter,
    AccessedBefore,
    AccessedAfter
};

enum TSizeUnit { suBytes, suKB, suMB, suGB };

struct TFindRequest {
    QString FileName;
    QString Phrase;
    bool CaseSensitive = false;
    bool WholeWord = false;
    bool Excluded = false;
    QStringList SelectedLocations;  // joined with line breaks into the criteria's Location
    bool Subfolders = true;
    std::array<TDateBound, 6> Dates{};
    // By attribute property, in the order of AttributeProperties(): ticked, unticked or greyed.
    std::array<Qt::CheckState, 15> Attributes;
    int SizeMin = 0;
    TSizeUnit SizeMinUnit = suKB;
    int SizeMax = 0;
    TSizeUnit SizeMaxUnit = suKB;
    bool Movies = false, Music = false, Images = false, OfficeDocuments = false;

    TFindRequest() { Attributes.fill(Qt::Checked); }
};

// The masks of the ticked category boxes: for each extension the file-name text, "*.", the
// extension and ";". Empty when no box is ticked.
QString CategoryMasks(const TFindRequest& request);

// The criteria's FileName: the category masks when there are any, else the file-name text, with
// "*" appended when it has no extension (an empty text gives "*").
QString FileNameMasks(const TFindRequest& request, const QString& categoryMasks);

// Everything a Find click puts into the criteria before Execute.
void FillCriteria(const TFindRequest& request, const QString& categoryMasks, TSearchCriteria& criteria);

std::int64_t SizeUnitBytes(TSizeUnit unit);

}  // namespace corvid

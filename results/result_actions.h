#pragma once
// What the user does with the rows of a file result list: open, show, the context menu's verbs
// (delete, cut, copy, rename), the cut watch, renaming in place, exporting and marking missing rows.
// Widget-free: the window passes the selection and the chosen verb.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "results/result_row.h"

namespace corvid {

class Dialogs;
class TFileOperations;
class TResultListModel;

// A row whose full path is neither an existing file nor an existing folder.
bool IsMissingPath(const QString& path);

// Why the file system would refuse `name` as a file name (empty, ".", "..", a "/" or a NUL in it), in
// the words of the message the user gets; empty when it is a valid name.
QString FileNameProblem(const QString& name);

// A list reopened from a file: the missing mark is appended to the Modified text of every row whose
// file is gone (also to a row marked already: it was missing then and is missing still).
void MarkMissingRows(TResultRows& rows);

class TResultActions {
  public:
    TResultActions(TResultListModel& model, Dialogs& dialogs, TFileOperations& files);

    // While set (a reopened saved list), a delete marks rows missing instead of removing them.
    bool KeepMissingRows = false;
    // The duplicate list: files only, never re-sorted, its own wording and cut rule.
    bool DuplicateList = false;
    // Set by the window when the in-place edit was started from the context menu's Rename.
    bool RenameFromMenu = false;
    // The sort of the list, kept so a delete on a reopened list can re-sort by Modified.
    int SortColumn = -1;
    bool SortDescending = false;

    void OpenRow(int row);
    void OpenLocation(int row);
    // Opens existing files and folders with their default applications (asking first when there
    // are many); says which ones nothing could open.
    void OpenPaths(const QStringList& paths);
    // More than this many at once need a confirmation.
    static constexpr int kOpenWithoutAsking = 10;

    // The paths the context menu acts on: the selected rows without the missing mark, folders first,
    // then files, each group in list order; rows that are neither are dropped.
    QStringList MenuPaths(const std::vector<int>& selectedRows) const;
    // Before the menu shows: false (after the message) when the one selected row is missing.
    bool PrepareMenu(const std::vector<int>& selectedRows);
    // After the menu: carries out "delete", "cut" or "copy" on the menu's paths. Returns true when
    // the cut watch must start. "rename" is the window's (it opens the in-place editor).
    bool ApplyVerb(const QString& verb, const std::vector<int>& selectedRows);

    // The cut watch tick: cut rows whose files have left their place go. On the Find Files list every
    // missing row goes with them; the duplicate list removes only the cut rows that left, and keeps
    // rows marked missing. Returns the number of rows removed.
    int DropVanishedCutRows();

    // The in-place edit of a name ended; returns the name the row keeps.
    QString ApplyRename(int row, const QString& newName);

    // Writes the full paths of the missing rows (CR LF) to a file the user chooses.
    void ExportMissingList();
    // "Deleted" into the Size column of every missing row.
    void WriteDeletedIntoMissingRows();

    // Rows of another list whose Location starts with a renamed folder follow it (the duplicate list
    // registers here when it exists).
    std::vector<TResultListModel*> OtherLists;

  private:
    void RemoveMissingRows();
    void MarkMissingRowsInPlace();
    void ReportNotOpened(const QStringList& names);

    TResultListModel& m_model;
    Dialogs& m_dialogs;
    TFileOperations& m_files;
    // A refusal told after the list has gone is not reported: it is checked through this.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace corvid

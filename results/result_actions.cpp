/*
 * Carries out the user's actions on result rows, checking the disk at the time of each action
 * instead of relying on what the list says. Desktop work goes through TFileOperations, questions
 * and messages through Dialogs, and the outcome back into the model. The cut flags in the model
 * link three steps: PrepareMenu clears them, ApplyVerb sets them for a cut, and
 * DropVanishedCutRows reads them to find rows whose files have moved away.
 */
#include "results/result_actions.h"

#include <QFile>
#include <QFileInfo>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/whole_save.h"
#include "results/file_operations.h"
#include "results/result_list_model.h"

namespace corvid {
namespace {

// OpenRow picks between the two wordings by DuplicateList; PrepareMenu uses this one and
// OpenLocation the other, whichever list it is.
const QString kNoLongerExistsAt = QStringLiteral("Selected File No Longer Exists at This Location.");
const QString kNoLongerExistsOn = QStringLiteral("Selected File No Longer Exists on This Location.");

bool IsFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

}  // namespace

// QFileInfo::exists follows symbolic links, so a link whose target is gone counts as missing.
bool IsMissingPath(const QString& path) {
    return !QFileInfo::exists(path);
}

// Gives the first problem found. The name is not trimmed, and "..." passes because only the exact
// names "." and ".." are refused.
QString FileNameProblem(const QString& name) {
    // Linux refuses only these; every other character, ":" and "?" included, is a valid name.
    if (name.isEmpty()) return QStringLiteral("A filename cannot be empty.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral(
            "A filename cannot be \".\" or \"..\": they name folders that are always there.");
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("A filename cannot contain \"/\": it separates the folders of a path.");
    if (name.contains(QChar(u'\0'))) return QStringLiteral("A filename cannot contain the NUL character.");
    return {};
}

void MarkMissingRows(TResultRows& rows) {
    for (TResultRow& r : rows) {
        if (!IsMissingPath(r.FullPath())) continue;
        // The count stops at UINT16_MAX, so reopening a list again and again cannot push it past
        // that.
        if (r.MissingMarks < UINT16_MAX) ++r.MissingMarks;
    }
}

TResultActions::TResultActions(TResultListModel& model, Dialogs& dialogs, TFileOperations& files)
    : m_model(model), m_dialogs(dialogs), m_files(files) {}

void TResultActions::OpenRow(int row) {
    if (row < 0 || row >= m_model.rowCount()) return;
    const QString path = m_model.Row(row).FullPath();
    if (IsMissingPath(path)) {
        m_dialogs.Inform(DuplicateList ? kNoLongerExistsOn : kNoLongerExistsAt);
        return;
    }
    // A single path stays below the limit for asking, so opening one row goes ahead without a
    // question.
    OpenPaths({path});
}

void TResultActions::OpenPaths(const QStringList& paths) {
    // Ten paths open at once, eleven bring up the question, and a "no" opens none of them.
    if (paths.size() > kOpenWithoutAsking &&
        !m_dialogs.Ask(QStringLiteral("Corvid Seek"),
                       QStringLiteral("Open these %1 items?").arg(paths.size()), TMessageIcon::Question))
        return;
    // Refusals known at once are gathered into one message; those that come later are each told on
    // their own.
    QStringList refused;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        // The callback may run after this object is gone. It holds only a weak pointer to m_alive,
        // which dies with the object, and tests it before using this. The name is copied because
        // the loop variable will be gone too.
        const auto refusedLater = [this, name, alive = std::weak_ptr<int>(m_alive)] {
            if (!alive.expired()) ReportNotOpened({name});
        };
        if (!m_files.Open(path, refusedLater)) refused << name;
    }
    if (!refused.isEmpty()) ReportNotOpened(refused);
}

// The list must not be empty, since first() is taken from it. Three names give the first one "and
// 2 other item(s)".
void TResultActions::ReportNotOpened(const QStringList& refused) {
    const QString first = QStringLiteral("\"%1\"").arg(refused.first());
    m_dialogs.Inform(refused.size() == 1
                         ? QStringLiteral("No application is set up to open %1.").arg(first)
                         : QStringLiteral("No application is set up to open %1 and %2 other item(s).")
                               .arg(first)
                               .arg(refused.size() - 1));
}

void TResultActions::OpenLocation(int row) {
    if (row < 0 || row >= m_model.rowCount()) return;
    const QString path = m_model.Row(row).FullPath();
    // The duplicate list holds files only, so a folder now standing at the path means that the
    // file is gone.
    if (IsMissingPath(path) || (DuplicateList && QFileInfo(path).isDir())) {
        m_dialogs.Inform(kNoLongerExistsOn);
        return;
    }
    m_files.ShowInFolder(path);
}

QStringList TResultActions::MenuPaths(const std::vector<int>& selectedRows) const {
    QStringList folders, files;
    for (int row : selectedRows) {
        const TResultRow& r = m_model.Row(row);
        if (CarriesMissingMark(r)) continue;
        const QString path = r.FullPath();
        QFileInfo info(path);
        // isDir is asked first because exists is true for folders too. A selection of file,
        // folder, file comes back as folder, file, file.
        if (info.isDir())
            folders << path;
        else if (info.exists())
            files << path;
    }
    return folders + files;
}

bool TResultActions::PrepareMenu(const std::vector<int>& selectedRows) {
    // Flags left from an earlier cut are cleared as the menu opens, so the next cut marks its own
    // rows only.
    std::fill(m_model.CutRows().begin(), m_model.CutRows().end(), false);
    // Only a single selected row gets the message; in a larger selection MenuPaths leaves missing
    // rows out without a word.
    if (selectedRows.size() == 1 && IsMissingPath(m_model.Row(selectedRows[0]).FullPath())) {
        m_dialogs.Inform(kNoLongerExistsAt);
        return false;
    }
    return m_model.rowCount() > 0;
}

bool TResultActions::ApplyVerb(const QString& verb, const std::vector<int>& selectedRows) {
    const QStringList paths = MenuPaths(selectedRows);
    if (verb == QLatin1String("delete")) {
        if (paths.isEmpty()) return false;
        const QString question =
            paths.size() == 1
                ? QStringLiteral("Move \"%1\" to the trash?").arg(QFileInfo(paths[0]).fileName())
                : QStringLiteral("Move these %1 items to the trash?").arg(paths.size());
        if (!m_dialogs.Ask(QStringLiteral("Corvid Seek"), question, TMessageIcon::Question)) return false;
        for (const QString& path : paths) {
            QString reason;
            if (m_files.MoveToTrash(path, reason)) continue;
            // A file on another device may have no trash of its own: offer the real thing instead.
            const QString ask =
                QStringLiteral("\"%1\" could not be moved to the trash: %2\n\nDelete it permanently?")
                    .arg(path, reason);
            // Asked for each file that the trash refused. A "no" leaves the file alone, and the
            // loop goes on with the next one.
            if (m_dialogs.Ask(QStringLiteral("Corvid Seek"), ask, TMessageIcon::Warning) &&
                !m_files.DeletePermanently(path, reason)) {
                m_dialogs.Inform(QStringLiteral("\"%1\" could not be deleted: %2").arg(path, reason));
            }
        }
        // Rows are judged by the disk, not by what was asked for: a file that is still there keeps
        // its row, and a row whose file had vanished earlier is treated like the deleted ones.
        if (KeepMissingRows)
            MarkMissingRowsInPlace();
        else
            RemoveMissingRows();
        return false;
    }
    if (verb == QLatin1String("cut") || verb == QLatin1String("copy")) {
        const bool cut = verb == QLatin1String("cut");
        if (cut) {
            for (int row : selectedRows)
                if (!CarriesMissingMark(m_model.Row(row)))
                    m_model.CutRows()[static_cast<std::size_t>(row)] = true;
        }
        if (!paths.isEmpty()) m_files.PutOnClipboard(paths, cut);
        // A copy sets no flags and needs no watch, because its files stay where they are.
        return cut;
    }
    return false;
}

void TResultActions::RemoveMissingRows() {
    m_model.RemoveRowsIf([this](int row) { return IsMissingPath(m_model.Row(row).FullPath()); });
}

void TResultActions::MarkMissingRowsInPlace() {
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const TResultRow& r = m_model.Row(row);
        if (IsMissingPath(r.FullPath())) m_model.AppendMissingMark(row);
    }
    // Refreshed once after all marks are added, and before the sort.
    m_model.RefreshMissingMarks();
    if (DuplicateList) return;  // the duplicate list keeps its group order
    // As two clicks on the Modified header: sorted by Modified, the direction as it was.
    SortColumn = TResultListModel::ColModified;
    m_model.Sort(SortColumn, SortDescending);
}

int TResultActions::DropVanishedCutRows() {
    if (DuplicateList) {
        // Cut files that have left their place go; rows already marked missing stay as they are.
        return m_model.RemoveRowsIf([this](int row) {
            const TResultRow& r = m_model.Row(row);
            // isFile is false for a folder as well, so a cut file replaced by a folder of the same
            // name also counts as gone.
            return m_model.CutRows()[static_cast<std::size_t>(row)] && !QFileInfo(r.FullPath()).isFile() &&
                   !CarriesMissingMark(r);
        });
    }
    // The predicate reads rows and flags by index, so the indexes it is given must match the model
    // while it decides.
    int removed = m_model.RemoveRowsIf([this](int row) {
        return m_model.CutRows()[static_cast<std::size_t>(row)] && IsMissingPath(m_model.Row(row).FullPath());
    });
    // Other missing rows go only once a cut row has left. With two cut rows gone and one more row
    // missing, the result is 3; with no cut row gone, the missing row stays and the result is 0.
    if (removed > 0)
        removed +=
            m_model.RemoveRowsIf([this](int row) { return IsMissingPath(m_model.Row(row).FullPath()); });
    return removed;
}

// Renames on disk first and changes the lists only after that worked, so each refusal returns the
// old name with the rows untouched.
QString TResultActions::ApplyRename(int row, const QString& newName) {
    struct ClearMenuFlag {
        bool& Flag;
        ~ClearMenuFlag() { Flag = false; }
    } clearMenuFlag{RenameFromMenu};  // the menu's Rename covers one edit, however it ends
    const TResultRow& r = m_model.Row(row);
    // Name and location are copied now, because SetName later changes the row that r refers to and
    // the old path is still needed after it.
    QString oldName = r.Caption();
    const QString location = r.Location();
    if (const QString problem = FileNameProblem(newName); !problem.isEmpty()) {
        m_dialogs.PlainMessage(problem);
        return oldName;
    }
    // Must come before the test for an existing file, or an unchanged name would clash with the
    // file itself.
    if (newName == oldName) return oldName;
    // The parts are joined without a separator, so a location has to end in "/".
    const QString oldPath = location + oldName;
    const QString newPath = location + newName;
    if (QFileInfo::exists(newPath)) {
        // The flag is read for the wording and then cleared before the warning opens; the guard
        // above would clear it only on return, after the dialog has closed.
        const bool fromMenu = DuplicateList && RenameFromMenu;
        RenameFromMenu = false;
        m_dialogs.Warning(
            QStringLiteral("Can not Rename ") + oldName +
            (fromMenu
                 ? QStringLiteral(". A File with the same name  already exists. Enter a different filename ")
                 : QStringLiteral(
                       ". A File with the same name already exists. Enter a different filename ")));
        return oldName;
    }
    if (!QFile::rename(oldPath, newPath)) {
        // The row must not claim a name the file does not have.
        QString reason = QFileInfo::exists(oldPath) ? QStringLiteral("the file system refused the new name")
                                                    : QStringLiteral("the file no longer exists");
        m_dialogs.Inform(
            QStringLiteral("Can not rename \"%1\" to \"%2\": %3.").arg(oldName, newName, reason));
        return oldName;
    }
    m_model.SetName(row, newName);
    std::vector<TResultListModel*> lists{&m_model};
    lists.insert(lists.end(), OtherLists.begin(), OtherLists.end());
    // The new path is tested because the old one no longer exists after the rename.
    if (IsFolder(newPath)) {
        // The closing "/" keeps "/a/docs" from matching "/a/docs2/". When it becomes "/a/papers",
        // the location "/a/docs/x/" turns into "/a/papers/x/". This list is searched too, as it
        // can hold rows from inside the renamed folder.
        const QString oldPrefix = oldPath + QLatin1Char('/');
        const QString newPrefix = newPath + QLatin1Char('/');
        for (TResultListModel* list : lists)
            for (int i = 0; i < list->rowCount(); ++i) {
                const QString loc = list->Row(i).Location();
                if (loc.startsWith(oldPrefix)) list->SetLocation(i, newPrefix + loc.mid(oldPrefix.size()));
            }
    } else {
        // This list's row already has its new name. Full paths are compared, so a file of the same
        // name in another folder is left alone.
        for (TResultListModel* list : OtherLists)
            for (int i = 0; i < list->rowCount(); ++i)
                if (list->Row(i).FullPath() == oldPath) list->SetName(i, newName);
    }
    return newName;
}

void TResultActions::ExportMissingList() {
    TFileDialogRequest request;
    request.Caption = QStringLiteral("Export List of Missing Files");
    request.Filter = QStringLiteral("*.txt (*.txt)");
    request.DefaultSuffix = QStringLiteral("txt");
    request.ShowHidden = true;
    const QString target = m_dialogs.SaveFileName(request);
    // An empty name means that no target was chosen, and nothing is written.
    if (target.isEmpty()) return;
    QByteArray text;
    for (const TResultRow& r : m_model.Rows()) {
        const QString path = r.FullPath();
        // Tested on disk now, whether or not the row carries a missing mark. With nothing missing,
        // the text to save is empty.
        if (IsMissingPath(path)) text += path.toUtf8() + "\r\n";
    }
    QString why;
    if (!SaveWhole(target, text, why))
        m_dialogs.Message(QStringLiteral("I/O Error"),
                          QStringLiteral("Cannot write \"%1\": %2").arg(target, why), TMessageIcon::Error);
}

void TResultActions::WriteDeletedIntoMissingRows() {
    // Rows are changed in place and none is removed, so the plain count upwards visits each row
    // once.
    for (int row = 0; row < m_model.rowCount(); ++row)
        if (IsMissingPath(m_model.Row(row).FullPath())) m_model.MarkSizeDeleted(row);
}

}  // namespace corvid

/*
 * Shows message boxes, file and folder pickers and a list picker over m_parent, and turns the
 * user's answer into plain values. All but Notice block until the dialog is closed; Notice returns
 * at once. A cancelled file or folder dialog gives an empty string, a cancelled item choice gives
 * -1.
 */
#include "ui/common/qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace corvid {
namespace {

QMessageBox::Icon ToIcon(TMessageIcon icon) {
    switch (icon) {
        case TMessageIcon::Information:
            return QMessageBox::Information;
        case TMessageIcon::Warning:
            return QMessageBox::Warning;
        case TMessageIcon::Error:
            return QMessageBox::Critical;
        case TMessageIcon::Question:
            return QMessageBox::Question;
    }
    // Reached only by a value that is none of the enumerators. The switch has no default case, so
    // compilers can warn when a new icon is left out.
    return QMessageBox::Information;
}

QString RunFileDialog(QWidget* parent, const TFileDialogRequest& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, request.Caption, request.Folder, request.Filter);
    dialog.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet; opening takes one existing file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.DefaultSuffix);
    if (!request.ConfirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (request.ShowHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

void TQtDialogs::Message(const QString& title, const QString& text, TMessageIcon icon) {
    QMessageBox box(ToIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool TQtDialogs::Ask(const QString& title, const QString& text, TMessageIcon icon) {
    QMessageBox box(ToIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    // Enter lands on No, and closing the box without a choice also counts as No.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString TQtDialogs::SaveFileName(const TFileDialogRequest& request) {
    return RunFileDialog(m_parent, request, QFileDialog::AcceptSave);
}

QString TQtDialogs::OpenFileName(const TFileDialogRequest& request) {
    return RunFileDialog(m_parent, request, QFileDialog::AcceptOpen);
}

void TQtDialogs::Notice(const QString& title, const QString& text) {
    // On the heap because the box outlives this call: it deletes itself when closed, or goes with
    // its parent if that is destroyed first.
    auto* box = new QMessageBox(ToIcon(TMessageIcon::Information), title, text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString TQtDialogs::ChooseFolder(const TFileDialogRequest& request) {
    QFileDialog dialog(m_parent, request.Caption, request.Folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Hidden is added to the flags already set; replacing them would drop the folders from the
    // listing.
    if (request.ShowHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

int TQtDialogs::ChooseItem(const QString& title, const QString& label, const QStringList& items,
                           int current) {
    bool ok = false;
    const QString chosen = QInputDialog::getItem(m_parent, title, label, items, current, false, &ok);
    // The dialog hands back the text, not the position, so the index is looked up: equal texts all
    // give the first one's index.
    return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

}  // namespace corvid

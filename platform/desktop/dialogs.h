#pragma once
// Every message box and file or folder dialog of the program goes through this interface: the
// window shows real Qt dialogs (ui/qt_dialogs), tests answer through a recorder, so no test ever
// waits on a modal box.

#include <QString>
#include <QStringList>

namespace corvid {

enum class TMessageIcon { Information, Warning, Error, Question };

struct TFileDialogRequest {
    QString Caption;
    QString Filter;         // Qt form: "Save Search (*.cvq)"
    QString DefaultSuffix;  // appended to a name typed without extension ("cvq")
    QString Folder;         // where the dialog opens; empty: the dialog's own choice
    bool ConfirmOverwrite = true;
    bool ShowHidden = false;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A box with one OK button.
    virtual void Message(const QString& title, const QString& text, TMessageIcon icon) = 0;
    // A box with one OK button that returns at once and leaves the window usable while it shows.
    virtual void Notice(const QString& title, const QString& text) = 0;
    // Yes / No; true for Yes.
    virtual bool Ask(const QString& title, const QString& text, TMessageIcon icon) = 0;
    // The chosen path, or empty when cancelled.
    virtual QString SaveFileName(const TFileDialogRequest& request) = 0;
    virtual QString OpenFileName(const TFileDialogRequest& request) = 0;
    // A folder chooser: the request's Caption, Folder and ShowHidden count.
    virtual QString ChooseFolder(const TFileDialogRequest& request) = 0;
    // A list to pick one line from, `current` picked when it opens: the line's index, or -1 when
    // cancelled.
    virtual int ChooseItem(const QString& title, const QString& label, const QStringList& items,
                           int current) = 0;
    QString ExistingFolder(const QString& caption, const QString& folder) {
        return ChooseFolder({.Caption = caption, .Folder = folder});
    }

    // The program's plain message (title "Corvid Seek") and its warning dialog.
    void PlainMessage(const QString& text) {
        Message(QStringLiteral("Corvid Seek"), text, TMessageIcon::Information);
    }
    void Warning(const QString& text) { Message(QStringLiteral("Warning"), text, TMessageIcon::Warning); }
    // The usual information box, under the program's one title.
    void Inform(const QString& text) { PlainMessage(text); }
};

}  // namespace corvid

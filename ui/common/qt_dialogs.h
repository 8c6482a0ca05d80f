#pragma once
// The Dialogs interface with real Qt dialogs, parented to the main window.

#include <QPointer>
#include <QWidget>

#include "platform/desktop/dialogs.h"

namespace corvid {

class TQtDialogs : public Dialogs {
  public:
    explicit TQtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    void Message(const QString& title, const QString& text, TMessageIcon icon) override;
    bool Ask(const QString& title, const QString& text, TMessageIcon icon) override;
    QString SaveFileName(const TFileDialogRequest& request) override;
    QString OpenFileName(const TFileDialogRequest& request) override;
    QString ExistingFolder(const QString& caption, const QString& folder) override;

  private:
    QPointer<QWidget> m_parent;
};

}  // namespace corvid

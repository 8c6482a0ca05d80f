/*
 * Callers see only the Dialogs interface; the one state kept here is the parent widget, which may
 * be null and may be set after construction.
 */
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
    void Notice(const QString& title, const QString& text) override;
    QString ChooseFolder(const TFileDialogRequest& request) override;
    int ChooseItem(const QString& title, const QString& label, const QStringList& items,
                   int current) override;

  private:
    // Not owned. The pointer turns null when the widget is destroyed, so a later dialog opens
    // without a parent instead of using a dangling one.
    QPointer<QWidget> m_parent;
};

}  // namespace corvid

#pragma once
// Dialogs for tests: records every box shown and answers from scripted queues (cancel when empty).

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/desktop/dialogs.h"

namespace corvid::test {

class RecordingDialogs : public Dialogs {
  public:
    struct Shown {
        QString Kind;  // "message", "notice", "ask", "save", "open", "folder", "choose"
        QString Title;
        QString Text;
        TMessageIcon Icon = TMessageIcon::Information;
        TFileDialogRequest Dialog;
        QStringList Items;  // a "choose": the lines offered
        int Current = -1;   // and the one picked when it opened
    };

    void Message(const QString& title, const QString& text, TMessageIcon icon) override {
        shown.push_back({"message", title, text, icon, {}});
    }
    bool Ask(const QString& title, const QString& text, TMessageIcon icon) override {
        shown.push_back({"ask", title, text, icon, {}});
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString SaveFileName(const TFileDialogRequest& request) override { return Next("save", request); }
    QString OpenFileName(const TFileDialogRequest& request) override { return Next("open", request); }
    void Notice(const QString& title, const QString& text) override {
        shown.push_back({"notice", title, text, TMessageIcon::Information, {}});
    }
    QString ChooseFolder(const TFileDialogRequest& request) override { return Next("folder", request); }
    int ChooseItem(const QString& title, const QString& label, const QStringList& items,
                   int current) override {
        shown.push_back({"choose", title, label, TMessageIcon::Question, {}, items, current});
        if (choices.empty()) return -1;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }

    // Texts of the message boxes shown, in order.
    QStringList Messages() const {
        QStringList m;
        for (const Shown& s : shown)
            if (s.Kind == "message") m << s.Text;
        return m;
    }

    std::vector<Shown> shown;
    std::deque<bool> answers;   // for Ask
    std::deque<QString> paths;  // for the file and folder dialogs; empty string = cancel
    std::deque<int> choices;    // for ChooseItem; -1 = cancel

  private:
    QString Next(const QString& kind, const TFileDialogRequest& request) {
        shown.push_back({kind, request.Caption, {}, TMessageIcon::Information, request});
        if (paths.empty()) return {};
        QString p = paths.front();
        paths.pop_front();
        return p;
    }
};

}  // namespace corvid::test

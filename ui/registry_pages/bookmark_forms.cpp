/*
 * Puts the questions that checking and bookmarking a registry key raise to the user, each in a
 * dialog that lives on the stack for one call. The two "key exists" notices share ShowKeyNotice()
 * and return the state of its tick box, and the "not found" dialog returns one of two choices. The
 * add dialog passes its fields to TAddBookmark and stays open until that accepts them or the user
 * closes it. Because exec() blocks until the dialog ends, the widgets can be read after it and the
 * slots can capture locals by reference.
 */
#include "ui/registry_pages/bookmark_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "bookmarks/add_bookmark.h"
#include "ui/common/link_label.h"
#include "ui/common/object_names.h"

namespace corvid {
namespace {

// A small box without the window's own buttons, as the notices are.
void SetUpNotice(QDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Corvid Seek"));
    // CustomizeWindowHint turns off the default title bar hints, so just the title asked for here
    // is left and no close button comes with it.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setModal(true);
}

// Makes the default button, so Enter presses it too, and ties it to accept(). The button has no
// parent yet: the caller must put it in the dialog's layout, which then owns it.
QPushButton* OkButton(const QString& caption, const char* name, QDialog& dialog) {
    auto* ok = new QPushButton(caption);
    ok->setObjectName(QLatin1String(name));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    return ok;
}

}  // namespace

// Returns true when the user ticked the box against further notices. Nothing is stored here;
// acting on the answer is left to the caller. m_parent is a QPointer, so if the window is gone or
// was never set the dialog simply has no parent.
bool TQtBookmarkForms::ShowKeyNotice(const QString& text) {
    QDialog dialog(m_parent);
    SetUpNotice(dialog);
    auto* v = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    v->addWidget(label);
    auto* row = new QHBoxLayout;
    auto* dontShow = new QCheckBox(kDoNotDisplayText);
    dontShow->setObjectName(QLatin1String(names::kDoNotShowAgain));
    row->addWidget(dontShow);
    row->addWidget(new QLabel(kInTheFutureText));
    row->addStretch();
    row->addWidget(OkButton(QStringLiteral("       OK"), names::kKeyNoticeOk, dialog));
    v->addLayout(row);
    dialog.setMinimumWidth(360);
    dialog.exec();
    // The result of exec() is not looked at: a ticked box counts even if the notice was closed
    // with Escape. The box is still alive here, as the dialog deletes its children only when it
    // goes out of scope.
    return dontShow->isChecked();
}

bool TQtBookmarkForms::ShowKeyExists() {
    return ShowKeyNotice(kKeyExistsText);
}
bool TQtBookmarkForms::ShowKeyExistsUnreadable() {
    return ShowKeyNotice(kKeyUnreadableText);
}

TNotFoundChoice TQtBookmarkForms::ShowKeyNotFound() {
    QDialog dialog(m_parent);
    SetUpNotice(dialog);
    auto* v = new QVBoxLayout(&dialog);
    auto* title = new QLabel(kKeyNotFoundTexts[0]);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    v->addWidget(title);
    v->addWidget(new QLabel(kKeyNotFoundTexts[1]));
    v->addWidget(new QLabel(kKeyNotFoundTexts[2]));
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(kKeyNotFoundTexts[3]));
    QLabel* here = MakeLink(QStringLiteral("Here"), names::kOpenCheckedKeyLink);
    // Following the link leaves the dialog open, so the user can look at the key and then choose.
    // The callback is tested at the click, not when the dialog is built, because the bookmark page
    // sets it and empties it again when it is destroyed.
    QObject::connect(here, &QLabel::linkActivated, &dialog, [this] {
        if (OpenCheckedKey) OpenCheckedKey();
    });
    second->addWidget(here);
    second->addStretch();
    v->addLayout(second);
    v->addWidget(new QLabel(kKeyNotFoundTexts[4]));
    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* ov = new QVBoxLayout(options);
    auto* spelling = new QRadioButton(kCheckSpellingText);
    spelling->setObjectName(QLatin1String(names::kCheckSpelling));
    // One option is checked from the start, so there is an answer however the dialog ends: Escape
    // with nothing touched gives CheckSpelling.
    spelling->setChecked(true);
    auto* justBookmark = new QRadioButton(kJustBookmarkText);
    justBookmark->setObjectName(QLatin1String(names::kJustBookmark));
    ov->addWidget(spelling);
    ov->addWidget(justBookmark);
    v->addWidget(options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton(QStringLiteral("OK"), names::kKeyNotFoundOk, dialog));
    v->addLayout(buttons);
    dialog.exec();
    return justBookmark->isChecked() ? TNotFoundChoice::JustBookmark : TNotFoundChoice::CheckSpelling;
}

void TQtBookmarkForms::ShowAddBookmark(TAddBookmark& logic) {
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QStringLiteral("Corvid Seek"));
    dialog.setObjectName(QLatin1String(names::kAddBookmarkDialog));
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(new QLabel(QStringLiteral("Friendly name")));
    auto* title = new QLineEdit;
    title->setObjectName(QLatin1String(names::kBookmarkTitle));
    v->addWidget(title);
    v->addWidget(new QLabel(QStringLiteral("Choose Category or Add New One")));
    auto* category = new QComboBox;
    category->setObjectName(QLatin1String(names::kBookmarkCategory));
    category->setEditable(true);
    // Text typed as a new category must not enter the list by itself on Enter; the list is filled
    // from logic.Categories() alone, in refill below.
    category->setInsertPolicy(QComboBox::NoInsert);
    v->addWidget(category);
    v->addWidget(new QLabel(QStringLiteral("Short Description")));
    auto* description = new QPlainTextEdit;
    description->setObjectName(QLatin1String(names::kBookmarkNotes));
    v->addWidget(description, 1);
    auto* key = new QLabel(logic.BookmarkKey);
    key->setObjectName(QLatin1String(names::kBookmarkKey));
    key->setWordWrap(true);
    key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(key);
    auto* ok = new QPushButton(QStringLiteral("      OK"));
    ok->setObjectName(QLatin1String(names::kAddBookmarkOk));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    v->addLayout(buttons);
    dialog.resize(420, 360);

    // Adding items to an empty combo box makes the first one current, so the text is emptied last.
    // Otherwise a category nobody chose would stand in the field.
    auto refill = [&] {
        category->clear();
        category->addItems(logic.Categories());
        category->setCurrentText(QString());
    };
    refill();
    logic.MarkTitle = [title](bool marked) {
        title->setStyleSheet(marked ? QStringLiteral("background: red;") : QString());
    };
    // Not made by OkButton(), since a click here must not close the dialog at once: Accept()
    // decides. The fields are read before they are cleared. Notes are split at line ends with
    // empty lines kept, so "a", a blank line and "b" arrive as three strings, and an empty field
    // as one empty string.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        const bool added = logic.Accept(title->text(), category->currentText(),
                                        description->toPlainText().split(QLatin1Char('\n')));
        // Whatever the outcome the fields start afresh and the list shows the categories as they are now.
        title->clear();
        description->clear();
        refill();
        if (added) dialog.accept();
    });
    dialog.exec();
    // The callback holds a bare pointer to the title field, which dies with the dialog, while the
    // logic object lives on in the caller.
    logic.MarkTitle = nullptr;
}

}  // namespace corvid

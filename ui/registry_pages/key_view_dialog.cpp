/*
 * Builds a window that shows one registry key as text that can be selected but not changed. The
 * constructor copies what it needs from the TKeyView into widgets, so the view need not outlive
 * the call. Show() opens the dialog without blocking and leaves it to delete itself, which is why
 * several can be open together.
 */
#include "ui/registry_pages/key_view_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/common/object_names.h"

namespace corvid {
namespace {

// The bytes are read as UTF-8, as fromStdString() does.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* ReadableLabel(const QString& text, const char* name = nullptr) {
    auto* label = new QLabel(text);
    if (name) label->setObjectName(QLatin1String(name));
    // Copied from, never typed into.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TKeyViewDialog::TKeyViewDialog(const TKeyView& view, QWidget* parent) : QDialog(parent) {
    setObjectName(QLatin1String(names::kKeyView));
    setWindowTitle(QStringLiteral("Registry key (read-only)"));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Key:"), ReadableLabel(Text(view.Path), names::kKeyViewPath));
    // An empty time is a valid state of the view and gets words of its own instead of a blank row.
    form->addRow(QStringLiteral("Last written:"),
                 ReadableLabel(view.Time.empty() ? QStringLiteral("not recorded") : Text(view.Time),
                               names::kKeyViewTime));
    form->addRow(QStringLiteral("Subkeys:"), ReadableLabel(QString::number(view.Subkeys)));
    form->addRow(QStringLiteral("Registry:"), ReadableLabel(Text(view.Source)));
    layout->addLayout(form);

    auto* values = new QTreeWidget;
    values->setObjectName(QLatin1String(names::kKeyViewValues));
    values->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Data")});
    values->setRootIsDecorated(false);
    values->setUniformRowHeights(true);
    values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    values->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (const TKeyViewValue& v : view.Values) {
        auto* item = new QTreeWidgetItem(values, {Text(v.Name), Text(v.Type), Text(v.Data)});
        // The full data stays readable here when the column is too narrow and cuts it short.
        item->setToolTip(2, Text(v.Data));
    }
    // A key without values gets one grey row, so the empty list is not taken for a failure to read
    // it.
    if (view.Values.empty()) {
        values->setEnabled(false);
        new QTreeWidgetItem(values, {QStringLiteral("(no values)")});
    }
    values->header()->setStretchLastSection(true);
    // Name and Type as wide as their texts with a gap, a long name no wider than a third of the view.
    const int gap = values->fontMetrics().averageCharWidth() * 2;
    // Measured only now that the rows are in, since the width comes from their contents. With a
    // gap of 14, a Name column of 150 becomes 164, while one of 300 would be 314 and is held at
    // 220.
    values->resizeColumnToContents(0);
    values->resizeColumnToContents(1);
    values->setColumnWidth(0, std::min(values->columnWidth(0) + gap, 220));
    values->setColumnWidth(1, values->columnWidth(1) + gap);
    if (values->topLevelItemCount() > 0) values->setCurrentItem(values->topLevelItem(0));
    layout->addWidget(values, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so the button box reports it as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    values->setFocus();
    resize(640, 360);
}

// The dialog must be on the heap, as show() returns at once and the window lives on after this
// call. WA_DeleteOnClose frees it; nobody else keeps a pointer. With no active window it has no
// parent.
void TQtKeyViewShower::Show(const TKeyView& view) {
    auto* dialog = new TKeyViewDialog(view, QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace corvid

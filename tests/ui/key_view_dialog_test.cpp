// The read-only key dialog: what it shows of a key view, that nothing in it edits, and that the
// keyboard closes it.

#include "ui/registry_pages/key_view_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "ui/common/object_names.h"

namespace corvid {
namespace {

TEST(KeyViewDialog, ShowsTheKeyReadOnlyAndClosesFromTheKeyboard) {
    const TKeyView view{.Source = "Windows folder /mnt/c, user alice",
                        .Path = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid",
                        .Time = "02 Jan 2024 17:04:05",
                        .Subkeys = 2,
                        .Values = {{.Name = "(Default)", .Type = "REG_SZ", .Data = "corvid"},
                                   {.Name = "Count", .Type = "REG_DWORD", .Data = "0x0000012c (300)"}}};
    TQtKeyViewShower shower;
    shower.Show(view);
    TKeyViewDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TKeyViewDialog*>(w)) dialog = d;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_FALSE(dialog->isModal());  // the window stays usable beside it

    EXPECT_EQ(dialog->findChild<QLabel*>(QLatin1String(names::kKeyViewPath))->text(),
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid");
    EXPECT_EQ(dialog->findChild<QLabel*>(QLatin1String(names::kKeyViewTime))->text(), "02 Jan 2024 17:04:05");
    auto* values = dialog->findChild<QTreeWidget*>(QLatin1String(names::kKeyViewValues));
    ASSERT_EQ(values->topLevelItemCount(), 2);
    EXPECT_EQ(values->topLevelItem(1)->text(0), "Count");
    EXPECT_EQ(values->topLevelItem(1)->text(1), "REG_DWORD");
    EXPECT_EQ(values->topLevelItem(1)->text(2), "0x0000012c (300)");
    EXPECT_EQ(values->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Close is its only button.
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_EQ(buttons->buttons().size(), 1);
    EXPECT_EQ(buttons->standardButton(buttons->buttons()[0]), QDialogButtonBox::Close);

    // The keyboard is in the values; Escape closes, and the dialog goes.
    QPointer<TKeyViewDialog> alive(dialog);
    QTest::keyClick(values, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));  // deleted on close
}

}  // namespace
}  // namespace corvid

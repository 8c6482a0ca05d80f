// The request's sections of both file pages: each fills its part of the request from its controls,
// holds the page's fixed boxes, and says in words what it filters, which the header of a closed
// section carries.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <functional>

#include "engine/search_criteria.h"
#include "findpage/find_request.h"
#include "platform/file_attributes.h"
#include "shell/search_history.h"
#include "tests/support/fake_file_operations.h"
#include "tests/support/named_child.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/file_pages/request_panels.h"

namespace corvid {
namespace {

// The position of an attribute's box among the page's attribute names.
std::size_t AttributeAt(std::uint32_t bit) {
    // The page's box names, the request's attributes and this table share one order, so the index
    // found here serves for all three.
    const auto& properties = AttributeProperties();
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (properties[i].Bit == bit) return i;
    // Fails the test but still returns an index inside the table, so the caller can go on to its
    // other checks.
    ADD_FAILURE() << "no attribute " << bit;
    return 0;
}

class RequestSectionsTest : public testing::Test {
  protected:
    RequestSectionsTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        // Month names in the summaries as the test spells them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale belongs to the whole process; without this, later tests would run with
    // the one set above.
    ~RequestSectionsTest() override { QLocale::setDefault(QLocale::system()); }

    // The panels of the page of `names`, at their start-up state.
    TRequestPanels& Panels(const names::TFilePageNames& names) {
        // Chosen by address, not by content: only kFindDuplicates itself gives the duplicates
        // page, and a copy of it would give the other one. Each call replaces the page, so panels
        // and widgets taken from an earlier call must not be used afterwards.
        if (&names == &names::kFindDuplicates)
            page = std::make_unique<TFindDuplicatesPage>(dialogs, files, history);
        else
            page = std::make_unique<TFindFilesPage>(dialogs, files, history);
        return page->Panels();
    }
    template <typename T>
    static T* Find(const QWidget& where, const char* name) {
        return test::NamedChild<T>(where, name);
    }
    // Positions in the options menu: 0 is Whole Word, 1 Case Sensitive and 2 Excluded. An option
    // starts off, so one trigger turns it on.
    static QAction* Option(const TRequestPanels& panels, const names::TFilePageNames& names, int index) {
        return Find<QPushButton>(panels, names.Name.Options)->menu()->actions()[index];
    }

    test::TempTree tree;
    test::RecordingDialogs dialogs;
    test::FakeFileOperations files;
    TSearchHistory history;
    std::unique_ptr<TFileSearchPage> page;
};

TEST_F(RequestSectionsTest, EachSectionFillsItsPartOfTheRequest) {
    for (const names::TFilePageNames* names : {&names::kFindFiles, &names::kFindDuplicates}) {
        SCOPED_TRACE(names->Page);
        TRequestPanels& panels = Panels(*names);
        Find<QComboBox>(panels, names->Name.FileName)->setCurrentText(QStringLiteral("*.txt"));
        Find<QLineEdit>(panels, names->Name.Phrase)->setText(QStringLiteral("todo"));
        Option(panels, *names, 1)->trigger();  // Case Sensitive
        Find<QCheckBox>(panels, names->Name.Subfolders)->setChecked(false);
        // Modified After: the date only.
        Find<QCheckBox>(panels, names->Date.Boxes[6])->setChecked(true);
        // Pickers are indexed by the bound, while the boxes have separate entries for date and
        // time: among those used in these tests, 3 is a time box and 4 and 6 are date boxes.
        Find<QDateEdit>(panels, names->Date.DatePickers[ModifiedAfter])->setDate(QDate(2024, 3, 10));
        // A half-ticked box means that the attribute is ignored, a ticked one that it is accepted,
        // and an empty one that it must be clear.
        Find<QCheckBox>(panels, names->Attributes.Attributes[AttributeAt(kAttrHidden)])
            ->setCheckState(Qt::PartiallyChecked);
        Find<QSpinBox>(panels, names->Attributes.SizeMax)->setValue(10);
        Find<QComboBox>(panels, names->Attributes.SizeMaxUnit)->setCurrentIndex(suMB);
        // The category boxes sit under the result list.
        Find<QCheckBox>(*page, names->Categories[2])->setChecked(true);  // Images

        // Asked of the panels alone, yet it has to carry the category box as well, which lies
        // outside them on the page.
        const TFindRequest request = panels.Request();
        EXPECT_EQ(request.FileName, "*.txt");
        EXPECT_EQ(request.Phrase, "todo");
        EXPECT_TRUE(request.CaseSensitive);
        EXPECT_FALSE(request.WholeWord);
        EXPECT_FALSE(request.Subfolders);
        // Ticking one date box must turn on that bound only, and not its time.
        for (std::size_t b = 0; b < request.Dates.size(); ++b) {
            SCOPED_TRACE(b);
            EXPECT_EQ(request.Dates[b].DateOn, b == ModifiedAfter);
            EXPECT_FALSE(request.Dates[b].TimeOn);
        }
        EXPECT_EQ(request.Dates[ModifiedAfter].Date, QDate(2024, 3, 10));
        EXPECT_EQ(request.Attributes[AttributeAt(kAttrHidden)], Qt::PartiallyChecked);
        // The number and its unit travel separately: 10 with suMB stays 10 and is not turned into
        // bytes here.
        EXPECT_EQ(request.SizeMax, 10);
        EXPECT_EQ(request.SizeMaxUnit, suMB);
        EXPECT_TRUE(request.Images);
        EXPECT_FALSE(request.Movies);
    }
}

TEST_F(RequestSectionsTest, TheDuplicatePageHoldsItsDirectoryBoxClear) {
    const std::size_t directory = AttributeAt(kAttrDirectory);
    const struct {
        const names::TFilePageNames* Names;
        Qt::CheckState State;
        bool Enabled;
    } pages[] = {{.Names = &names::kFindFiles, .State = Qt::Checked, .Enabled = true},
                 {.Names = &names::kFindDuplicates, .State = Qt::Unchecked, .Enabled = false}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.Names->Page);
        TRequestPanels& panels = Panels(*p.Names);
        QCheckBox* box = Find<QCheckBox>(panels, p.Names->Attributes.Attributes[directory]);
        // Moves the box off its start-up state so that Reset has something to undo. Setting it
        // from code works on the greyed box too, so the duplicates page must really bring it back
        // to clear.
        box->setCheckState(Qt::PartiallyChecked);
        panels.Reset();  // back to the page's start-up state
        EXPECT_EQ(box->checkState(), p.State);
        EXPECT_EQ(box->isEnabled(), p.Enabled);
        EXPECT_EQ(panels.Request().Attributes[directory], p.State);
        // Every other box starts ticked, but those Linux never sets: they are greyed and held there.
        for (std::size_t i = 0; i < AttributeProperties().size(); ++i) {
            if (i == directory) continue;
            const std::uint32_t bit = AttributeProperties()[i].Bit;
            // These two rest half-ticked, so they are ignored in the search instead of being asked
            // of files that cannot have them.
            const bool never = bit == kAttrSystem || bit == kAttrCompressed;
            EXPECT_EQ(panels.Request().Attributes[i], never ? Qt::PartiallyChecked : Qt::Checked) << i;
            if (never) {
                EXPECT_FALSE(Find<QCheckBox>(panels, p.Names->Attributes.Attributes[i])->isEnabled()) << i;
            }
        }
    }
}

TEST_F(RequestSectionsTest, AClosedSectionsHeaderSaysWhatItFilters) {
    // Each case changes one section and names the text expected once it is closed. Both pages must
    // give the same text, although the duplicates page starts with its directory box clear: a
    // summary tells only what differs from the page's own start-up state.
    const struct {
        const char* Case;
        int Section;
        std::function<void(TRequestPanels&, const names::TFilePageNames&)> Set;
        QString Summary;
    } cases[] = {
        {.Case = "nothing changed", .Section = 1, .Set = {}, .Summary = ""},
        {.Case = "name, text and its options",
         .Section = 0,
         .Set =
             [](TRequestPanels& p, const names::TFilePageNames& n) {
                 Find<QComboBox>(p, n.Name.FileName)->setCurrentText(QStringLiteral("*.log"));
                 Find<QLineEdit>(p, n.Name.Phrase)->setText(QStringLiteral("error"));
                 // Excluded turns "containing" into "not containing", and Whole Word adds the
                 // words in brackets.
                 Option(p, n, 0)->trigger();  // Whole Word
                 Option(p, n, 2)->trigger();  // Excluded
             },
         .Summary = R"(named "*.log", not containing "error" (whole word))"},
        {.Case = "one folder only",
         .Section = 0,
         .Set =
             [](TRequestPanels& p, const names::TFilePageNames& n) {
                 Find<QCheckBox>(p, n.Name.Subfolders)->setChecked(false);
             },
         .Summary = "without subfolders"},
        {.Case = "two date bounds",
         .Section = 1,
         .Set =
             [](TRequestPanels& p, const names::TFilePageNames& n) {
                 // Set in the opposite order to the summary, which names the created bound first
                 // whatever was ticked first.
                 Find<QCheckBox>(p, n.Date.Boxes[4])->setChecked(true);  // Modified Before Date
                 Find<QDateEdit>(p, n.Date.DatePickers[ModifiedBefore])->setDate(QDate(2026, 12, 12));
                 Find<QCheckBox>(p, n.Date.Boxes[3])->setChecked(true);  // Created After Time
                 Find<QTimeEdit>(p, n.Date.TimePickers[CreatedAfter])->setTime(QTime(8, 30));
             },
         .Summary = "created after 08:30:00, modified before 12 Dec 2026"},
        {.Case = "attributes and a size",
         .Section = 2,
         .Set =
             [](TRequestPanels& p, const names::TFilePageNames& n) {
                 Find<QCheckBox>(p, n.Attributes.Attributes[AttributeAt(kAttrReadonly)])
                     ->setCheckState(Qt::Unchecked);
                 Find<QCheckBox>(p, n.Attributes.Attributes[AttributeAt(kAttrHidden)])
                     ->setCheckState(Qt::PartiallyChecked);
                 // The unit is left at its start-up value, hence "100 KB"; the upper bound below
                 // sets its own and reads "10 MB".
                 Find<QSpinBox>(p, n.Attributes.SizeMin)->setValue(100);
                 Find<QSpinBox>(p, n.Attributes.SizeMax)->setValue(10);
                 Find<QComboBox>(p, n.Attributes.SizeMaxUnit)->setCurrentIndex(suMB);
             },
         .Summary = "Readonly must be clear, Hidden ignored, at least 100 KB, at most 10 MB"},
    };
    for (const names::TFilePageNames* names : {&names::kFindFiles, &names::kFindDuplicates}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(names->Page) + ": " + c.Case);
            // A new page for every case, so no control keeps what an earlier case set.
            TRequestPanels& panels = Panels(*names);
            panels.ShowPanel(c.Section);
            // The case without changes has an empty function, and calling that would throw.
            if (c.Set) c.Set(panels, *names);
            const auto header = [&] { return Find<QPushButton>(panels, names->Headers[c.Section]); };
            EXPECT_EQ(header()->toolTip(), QString());  // open: its controls say it
            // Opening another section closes this one. Section 0 needs a different partner, so it
            // gives way to 1 and the others give way to 0.
            panels.ShowPanel(c.Section == 0 ? 1 : 0);
            EXPECT_EQ(header()->toolTip(), c.Summary);
        }
    }
}

}  // namespace
}  // namespace corvid

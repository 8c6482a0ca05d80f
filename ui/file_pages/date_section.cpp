/*
 * Lays out bounds on the created, modified and accessed times of a file and turns them into a
 * search request or a line of text. Two numberings run through the code: a bound (0 to 5, before
 * and after for each group) indexes the pickers and the request's Dates, and a box index (0 to 11,
 * four per group) indexes the check boxes. DateBox leads from the first to the second.
 * FilterSummary reads the widgets through Fill, so the text and the search agree on what is
 * ticked.
 */
#include "ui/file_pages/date_section.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "findpage/find_request.h"

namespace corvid {
namespace {

const QString kGroups[] = {QStringLiteral("Created"), QStringLiteral("Modified"), QStringLiteral("Accesed")};
// Boxes per group: Before Date, Before Time, After Date, After Time.
const QString kBoxCaptions[] = {QStringLiteral("Before Date:"), QStringLiteral("Before Time:"),
                                QStringLiteral("After Date:"), QStringLiteral("After Time:")};

// The boxes of a bound: its date box and its time box.
std::size_t DateBox(std::size_t bound) {
    // Two bounds share a group of four boxes, so bound 3 (Modified After) gives 3 / 2 * 4 + 3 % 2
    // * 2 = 6; its time box is the next one, 7.
    return bound / 2 * 4 + bound % 2 * 2;
}

}  // namespace

TDateSection::TDateSection(const names::TDateSectionNames& names, QWidget* parent) : TRequestSection(parent) {
    auto* contents = new QVBoxLayout(this);
    contents->setContentsMargins(0, 0, 0, 0);
    contents->setSpacing(2);
    for (std::size_t g = 0; g < 3; ++g) {
        // Twelve rows of box and picker do not fit the smallest window: each bound is one row of
        // "Before:" or "After:", a box with its date picker and a box with its time picker. The boxes
        // keep their captions as accessible names and tooltips.
        auto* box = new QGroupBox(kGroups[g]);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 2, 6, 4);
        grid->setVerticalSpacing(2);
        grid->setHorizontalSpacing(4);
        for (std::size_t after = 0; after < 2; ++after) {
            const int row = static_cast<int>(after);
            grid->addWidget(new QLabel(after ? QStringLiteral("After:") : QStringLiteral("Before:")), row, 0);
            const std::size_t bound = g * 2 + after;
            for (std::size_t time = 0; time < 2; ++time) {
                const std::size_t k = after * 2 + time;
                // Must land where DateBox looks: group 1, after, date gives k = 2 and index 6, the
                // date box of bound 3.
                const std::size_t boxIndex = g * 4 + k;
                auto* check = new QCheckBox;
                check->setObjectName(QLatin1String(names.Boxes[boxIndex]));
                check->setAccessibleName(kGroups[g] + QLatin1Char(' ') + kBoxCaptions[k]);
                check->setToolTip(kBoxCaptions[k]);
                m_boxes[boxIndex] = check;
                QWidget* picker;
                if (time == 0) {
                    auto* d = new QDateEdit;
                    d->setCalendarPopup(true);
                    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                    d->setObjectName(QLatin1String(names.DatePickers[bound]));
                    m_datePickers[bound] = d;
                    picker = d;
                } else {
                    auto* t = new QTimeEdit;
                    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
                    t->setObjectName(QLatin1String(names.TimePickers[bound]));
                    m_timePickers[bound] = t;
                    picker = t;
                }
                // The caption loses its colon here, so the picker is read out as "Created Before
                // Date".
                picker->setAccessibleName(kGroups[g] + QLatin1Char(' ') + kBoxCaptions[k].chopped(1));
                // toggled fires on a change and the box starts unticked, so the picker's first
                // state has to be set by hand.
                picker->setEnabled(false);
                connect(check, &QCheckBox::toggled, picker, &QWidget::setEnabled);
                const int column = 1 + static_cast<int>(time) * 2;
                grid->addWidget(check, row, column);
                grid->addWidget(picker, row, column + 1);
            }
        }
        grid->setColumnStretch(2, 1);
        grid->setColumnStretch(4, 1);
        contents->addWidget(box);
    }
}

void TDateSection::Fill(TFindRequest& request) const {
    for (std::size_t b = 0; b < request.Dates.size(); ++b) {
        TDateBound& bound = request.Dates[b];
        bound.DateOn = m_boxes[DateBox(b)]->isChecked();
        bound.TimeOn = m_boxes[DateBox(b) + 1]->isChecked();
        // Date and time are copied even when unticked; DateOn and TimeOn tell whether they count.
        bound.Date = m_datePickers[b]->date();
        bound.Time = m_timePickers[b]->time();
    }
}

void TDateSection::Reset() {
    // Unticking a ticked box emits toggled, which also disables its picker.
    for (QCheckBox* b : m_boxes) b->setChecked(false);
    for (QDateEdit* d : m_datePickers) d->setDate(QDate::currentDate());
    for (QTimeEdit* t : m_timePickers) t->setTime(QTime::currentTime());
}

void TDateSection::SetInputsLocked(bool locked) {
    // Qt keeps a child's own disabled state when its parent is disabled, so unlocking brings back
    // just the pickers whose boxes are ticked.
    setEnabled(!locked);
}

QString TDateSection::FilterSummary() const {
    TFindRequest request;
    Fill(request);
    const QString times[] = {QStringLiteral("created"), QStringLiteral("modified"),
                             QStringLiteral("accessed")};
    const QLocale locale;
    QStringList bounds;
    for (std::size_t b = 0; b < request.Dates.size(); ++b) {
        const TDateBound& bound = request.Dates[b];
        if (!bound.DateOn && !bound.TimeOn) continue;
        // Bound 3 becomes "modified after": 3 / 2 picks the second word, the odd number picks
        // "after".
        QString text = times[b / 2] + (b % 2 ? QStringLiteral(" after") : QStringLiteral(" before"));
        if (bound.DateOn)
            text += QLatin1Char(' ') + locale.toString(bound.Date, QStringLiteral("d MMM yyyy"));
        if (bound.TimeOn) text += QLatin1Char(' ') + bound.Time.toString(QStringLiteral("HH:mm:ss"));
        bounds << text;
    }
    return bounds.join(QStringLiteral(", "));
}

}  // namespace corvid

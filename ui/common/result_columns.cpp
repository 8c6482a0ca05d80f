#include "ui/common/result_columns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "platform/desktop/program_settings.h"
#include "results/row_texts.h"

namespace corvid {

QString WidestModifiedText() {
    // Eights are the widest digits in most fonts.
    return ModifiedText(EncodeDate(2088, 8, 28) + EncodeTime(20, 28, 58));
}

namespace {

// Blanks at the end of a text show nothing, yet they count when the text is fitted to its column: the
// missing mark (four of them after the time) would cut the time short.
QString WithoutTrailingBlanks(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}

}  // namespace

QString TimeToTheMinute(const QString& text) {
    // "2026-12-15 23:27:23": the seconds tell no file apart for a reader and cost a name its room.
    if (text.size() != 19 || text[4] != QLatin1Char('-') || text[13] != QLatin1Char(':') ||
        text[16] != QLatin1Char(':'))
        return text;
    return text.left(16);
}

void TResultItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = WithoutTrailingBlanks(option->text);
    if (index.column() == m_minuteColumn) option->text = TimeToTheMinute(option->text);
    if (index.column() == m_nameColumn || index.column() == m_locationColumn)
        option->textElideMode = Qt::ElideMiddle;
}

TResultColumns::TResultColumns(QTreeView* view, const QString& listName, std::vector<TFitColumn> fit,
                               int nameColumn, int locationColumn)
    : QObject(view),
      m_view(view),
      m_settingsGroup(QStringLiteral("ResultColumns/") + listName),
      m_fit(std::move(fit)),
      m_nameColumn(nameColumn),
      m_locationColumn(locationColumn) {
    QHeaderView* header = m_view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(500);
    connect(m_saveTimer, &QTimer::timeout, this, &TResultColumns::SaveUserWidths);
    LoadUserWidths();
    Refit();

    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!m_applying) ResizedByUser(column, width);
    });
    // The view sizes the column to its visible rows first; this hands it back to the layout.
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        if (column < 0 || column >= ColumnCount()) return;
        m_userWidth[static_cast<std::size_t>(column)] = 0;
        SaveUserWidthsSoon();
        Layout();
    });
    QAbstractItemModel* model = m_view->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (first >= kMeasuredRows) return;
        MeasureRows(first, std::min(last, kMeasuredRows - 1));
        Layout();
    });
    connect(model, &QAbstractItemModel::modelReset, this, &TResultColumns::Refit);
    m_viewport = m_view->viewport();
    m_viewport->installEventFilter(this);
}

TResultColumns::~TResultColumns() {
    if (m_saveTimer->isActive()) SaveUserWidths();
}

void TResultColumns::SaveUserWidthsSoon() {
    m_saveTimer->start();
}

int TResultColumns::ColumnCount() const {
    return m_view->model() ? m_view->model()->columnCount() : 0;
}

int TResultColumns::UserWidth(int column) const {
    if (column < 0 || column >= static_cast<int>(m_userWidth.size())) return 0;
    return m_userWidth[static_cast<std::size_t>(column)];
}

int TResultColumns::CellWidth(const QString& text) const {
    // The item's text margins on both sides and a little air, as the view's delegate draws it.
    const int margin = m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
    return m_view->fontMetrics().horizontalAdvance(text) + 2 * margin + 4;
}

int TResultColumns::HeaderWidth(int column, bool withSortArrow) const {
    const QHeaderView* header = m_view->header();
    int width = header->sectionSizeHint(column);
    // Room for the sort arrow of a list that sorts, which appears only after a click.
    if (withSortArrow && header->sectionsClickable() && !header->isSortIndicatorShown())
        width += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) +
                 header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return width;
}

void TResultColumns::Refit() {
    m_contentWidth.assign(static_cast<std::size_t>(ColumnCount()), 0);
    m_nameWidths.clear();
    m_userWidth.resize(m_contentWidth.size(), 0);
    for (const TFitColumn& fit : m_fit) {
        if (fit.Column >= ColumnCount()) continue;
        int& width = m_contentWidth[static_cast<std::size_t>(fit.Column)];
        for (const QString& sample : fit.Samples)
            width = std::max(width, CellWidth(fit.ToTheMinute ? TimeToTheMinute(sample) : sample));
    }
    const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
    if (rows > 0) MeasureRows(0, std::min(rows, kMeasuredRows) - 1);
    Layout();
}

void TResultColumns::MeasureRows(int first, int last) {
    const QAbstractItemModel* model = m_view->model();
    const QSize icon =
        m_view->iconSize().isValid()
            ? m_view->iconSize()
            : QSize(m_view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_view), 0);
    for (int column = 0; column < ColumnCount(); ++column) {
        int& width = m_contentWidth[static_cast<std::size_t>(column)];
        const int extra = column == m_nameColumn ? icon.width() + 4 : 0;
        const bool toTheMinute = std::any_of(m_fit.begin(), m_fit.end(), [column](const TFitColumn& fit) {
            return fit.Column == column && fit.ToTheMinute;
        });
        for (int row = first; row <= last; ++row) {
            QString text = WithoutTrailingBlanks(model->index(row, column).data().toString());
            if (toTheMinute) text = TimeToTheMinute(text);
            width = std::max(width, CellWidth(text) + extra);
            if (column == m_nameColumn) m_nameWidths.push_back(CellWidth(text) + extra);
        }
    }
}

int TResultColumns::TypicalNameWidth() const {
    if (m_nameWidths.empty()) return 0;
    // Nine names in ten are as wide as this or narrower.
    std::vector<int> widths = m_nameWidths;
    const auto nth = widths.begin() + static_cast<std::ptrdiff_t>((widths.size() - 1) * 9 / 10);
    std::nth_element(widths.begin(), nth, widths.end());
    return *nth;
}

void TResultColumns::Layout() {
    const int count = ColumnCount();
    if (count == 0 || m_contentWidth.size() != static_cast<std::size_t>(count)) return;
    const int available = m_view->viewport()->width();
    std::vector<int> width(static_cast<std::size_t>(count), 0);
    int used = 0;
    for (int c = 0; c < count; ++c) {
        if (c == m_nameColumn || c == m_locationColumn) continue;
        const auto i = static_cast<std::size_t>(c);
        int w = m_userWidth[i];
        if (w <= 0) {
            w = std::max(HeaderWidth(c), m_contentWidth[i]);
            for (const TFitColumn& fit : m_fit)
                if (fit.Column == c && fit.MaxShare > 0)
                    w = std::min(w, std::max(HeaderWidth(c), static_cast<int>(available * fit.MaxShare)));
        }
        width[i] = w;
        used += w;
    }

    // Name and Location: what the user gave them, else the room left, shared by what their texts
    // want. Each keeps about five letters; below that the list scrolls sideways. Location goes further,
    // down to its elision mark and the folder's last letters, only where that shows a name whole.
    const auto name = static_cast<std::size_t>(m_nameColumn);
    const auto location = static_cast<std::size_t>(m_locationColumn);
    const int least = CellWidth(QStringLiteral("MMMMM"));
    const int nameLeast = std::max(least, HeaderWidth(m_nameColumn, false));
    const int locationLeast = std::max(least, HeaderWidth(m_locationColumn, false));
    const int locationLast = CellWidth(QStringLiteral("\u2026MM"));
    // Short of room for the name, the capped columns (the type) give way down to their headings first:
    // the name is what tells the rows apart. The room for a sort arrow goes too while no arrow is shown.
    if (m_userWidth[name] <= 0) {
        int deficit = std::max(nameLeast, m_contentWidth[name]) + locationLeast - (available - used);
        for (const TFitColumn& fit : m_fit) {
            const auto i = static_cast<std::size_t>(fit.Column);
            if (deficit <= 0 || fit.MaxShare <= 0 || fit.Column >= count || m_userWidth[i] > 0) continue;
            const int give = std::clamp(width[i] - HeaderWidth(fit.Column, false), 0, deficit);
            width[i] -= give;
            used -= give;
            deficit -= give;
        }
    }
    const int spare = available - used;
    if (m_userWidth[name] > 0 && m_userWidth[location] > 0) {
        width[name] = m_userWidth[name];
        width[location] = m_userWidth[location];
    } else if (m_userWidth[name] > 0) {
        width[name] = m_userWidth[name];
        width[location] = std::max(locationLeast, spare - width[name]);
    } else if (m_userWidth[location] > 0) {
        width[location] = m_userWidth[location];
        width[name] = std::max(nameLeast, spare - width[location]);
    } else {
        const int wantName = std::max(nameLeast, m_contentWidth[name]);
        const int wantLocation = std::max(locationLeast, m_contentWidth[location]);
        if (spare >= wantName + wantLocation) {
            // Room for both: the rest is shared in proportion, so neither leaves a gap at the end.
            const int extra = spare - wantName - wantLocation;
            width[name] = wantName +
                          static_cast<int>(static_cast<qint64>(extra) * wantName / (wantName + wantLocation));
        } else {
            // Short of room: the name, which tells the rows apart, gets its width first, up to half the
            // list; Location is shortened before it (its middle goes, the last folder stays).
            int nameShare = std::max(spare * 11 / 20, std::min(available / 2, spare - locationLeast));
            // Where most names would be cut, Name takes Location's room down to its last letters: a name
            // read whole tells more than five letters of a folder. One long name among short ones does not.
            if (TypicalNameWidth() > nameShare)
                nameShare = std::max(nameShare, std::min(available / 2, spare - locationLast));
            width[name] = std::min(wantName, nameShare);
        }
        width[name] = std::max(nameLeast, width[name]);
        width[location] = std::max(locationLast, spare - width[name]);
    }

    QHeaderView* header = m_view->header();
    m_applying = true;
    for (int c = 0; c < count; ++c)
        if (header->sectionSize(c) != width[static_cast<std::size_t>(c)])
            header->resizeSection(c, width[static_cast<std::size_t>(c)]);
    m_applying = false;
}

void TResultColumns::ResizedByUser(int column, int width) {
    if (column < 0 || column >= ColumnCount()) return;
    m_userWidth[static_cast<std::size_t>(column)] = width;
    SaveUserWidthsSoon();
    Layout();
}

void TResultColumns::LoadUserWidths() {
    // The keys are kept: the last save may come while the view is being destroyed.
    m_keys.clear();
    for (int c = 0; c < ColumnCount(); ++c)
        m_keys << m_view->model()->headerData(c, Qt::Horizontal).toString();
    m_userWidth.assign(static_cast<std::size_t>(m_keys.size()), 0);
    QSettings settings = ProgramSettings();
    settings.beginGroup(m_settingsGroup);
    for (qsizetype c = 0; c < m_keys.size(); ++c) {
        // A stored width the view could not show sensibly (a hand-edited file) is ignored.
        const int width = settings.value(m_keys[c], 0).toInt();
        if (width >= 16 && width <= 4000) m_userWidth[static_cast<std::size_t>(c)] = width;
    }
}

void TResultColumns::SaveUserWidths() {
    QSettings settings = ProgramSettings();
    settings.beginGroup(m_settingsGroup);
    for (qsizetype c = 0; c < m_keys.size() && c < static_cast<qsizetype>(m_userWidth.size()); ++c) {
        const int width = m_userWidth[static_cast<std::size_t>(c)];
        if (width > 0)
            settings.setValue(m_keys[c], width);
        else
            settings.remove(m_keys[c]);
    }
}

bool TResultColumns::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the pointer kept: the viewport still sends events while the view is destroyed.
    if (watched == m_viewport && event->type() == QEvent::Resize) Layout();
    return QObject::eventFilter(watched, event);
}

}  // namespace corvid

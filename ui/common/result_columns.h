#pragma once
// Column widths of a result list. The columns whose texts have a known shape (size, time, type,
// checksum, byte count) are as wide as their texts: sample texts and the first rows are measured.
// Name and Location share the rest of the width, so the list needs no sideways scrolling. A column
// the user drags keeps its width, in this run and the next (kept in the settings); a double-click on
// the divider after it gives it back to the automatic sizing.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

class QTimer;
class QTreeView;

namespace corvid {

struct TFitColumn {
    int Column = 0;
    QStringList Samples;       // texts the column shows whole even before a row has them
    double MaxShare = 0;       // at most this share of the list's width (0: no limit)
    bool ToTheMinute = false;  // a date and time, shown without its seconds (see TimeToTheMinute)
};

// A "yyyy-MM-dd HH:mm:ss" text without its seconds, as a list shows it where room is short; any other
// text as it is. The rows and the saved lists keep the seconds.
QString TimeToTheMinute(const QString& text);

// A Modified text as wide as any can be, to size that column before rows arrive.
QString WidestModifiedText();

// Draws a result list's cells; a name or path too long for its column loses its middle, so its start
// and its end (the extension, the last folder) stay in sight; the time column is shown to the minute.
class TResultItemDelegate : public QStyledItemDelegate {
  public:
    TResultItemDelegate(int nameColumn, int locationColumn, int minuteColumn, QObject* parent)
        : QStyledItemDelegate(parent),
          m_nameColumn(nameColumn),
          m_locationColumn(locationColumn),
          m_minuteColumn(minuteColumn) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    int m_nameColumn;
    int m_locationColumn;
    int m_minuteColumn;  // shown by TimeToTheMinute; -1 for none
};

class TResultColumns : public QObject {
    Q_OBJECT
  public:
    // `listName` keys the widths in the settings; the view's model is a TResultListModel (or any
    // table model with the same columns).
    TResultColumns(QTreeView* view, const QString& listName, std::vector<TFitColumn> fit, int nameColumn,
                   int locationColumn);
    ~TResultColumns() override;

    // Measures the samples and the first rows again and lays the columns out.
    void Refit();
    // The width the user gave a column, 0 while it is sized automatically.
    int UserWidth(int column) const;

    // Rows measured from the top of the list: enough to know a search's texts without reading a
    // million rows at every batch.
    static constexpr int kMeasuredRows = 500;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void MeasureRows(int first, int last);
    void Layout();
    void ResizedByUser(int column, int width);
    void LoadUserWidths();
    // A drag resizes a column many times a second: the settings file is written once it rests.
    void SaveUserWidthsSoon();
    void SaveUserWidths();
    int CellWidth(const QString& text) const;
    int HeaderWidth(int column, bool withSortArrow = true) const;
    // The width most measured names need: one long name among them does not count.
    int TypicalNameWidth() const;
    int ColumnCount() const;

    QTreeView* m_view;
    QObject* m_viewport = nullptr;
    QString m_settingsGroup;
    std::vector<TFitColumn> m_fit;
    int m_nameColumn;
    int m_locationColumn;
    std::vector<int> m_contentWidth;  // per column: the widest text measured
    std::vector<int> m_userWidth;     // per column: 0 = automatic
    std::vector<int> m_nameWidths;    // per measured row: what its name needs
    QStringList m_keys;               // per column: its name in the settings
    bool m_applying = false;
    QTimer* m_saveTimer = nullptr;
};

}  // namespace corvid

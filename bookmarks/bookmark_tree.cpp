/*
 * Builds the rows in two stages: line numbers are first gathered by category, then the categories
 * are sorted and written out, each followed by its bookmarks. The start of each category is
 * recorded along the way, and counts and category lookups are worked out from those starts. Key
 * paths and descriptions are parsed from a row's text on request.
 */
#include "bookmarks/bookmark_tree.h"

#include <QHash>

#include <algorithm>

namespace corvid {

namespace {

struct TCategoryGroup {
    QByteArray Name;  // the form met first
    QString Shown;
    std::vector<qsizetype> Lines;
};

}  // namespace

TBookmarkTree::TBookmarkTree(const TStoreLines& lines) {
    // One pass groups the lines by folded category, so a store of many categories costs n log n.
    std::vector<TCategoryGroup> groups;
    // Holds indexes, not pointers, because groups may move its elements as it grows.
    QHash<QString, std::size_t> groupOf;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (IsBlankStoreLine(line)) continue;
        const QByteArray category = LineCategory(line);
        const QString key = CategoryKey(category);
        auto found = groupOf.constFind(key);
        if (found == groupOf.cend()) {
            // The size before the push is the index the new group gets.
            found = groupOf.insert(key, groups.size());
            groups.push_back({category, QString::fromUtf8(category), {}});
        }
        groups[*found].Lines.push_back(i);
    }

    const QCollator collator = StoreCollator();
    std::vector<std::size_t> order(groups.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = CompareStoreText(collator, groups[a].Shown, groups[b].Shown);
        // std::sort does not keep equal elements in order, so names that compare alike fall back
        // to the order first met.
        return c != 0 ? c < 0 : a < b;
    });

    m_rows.reserve(static_cast<std::size_t>(lines.size()) + groups.size());
    m_categoryPositions.reserve(groups.size());
    for (std::size_t g : order) {
        const int category = static_cast<int>(m_categoryPositions.size());
        // Taken before the category's own row is pushed, so it is that row's position.
        m_categoryPositions.push_back(static_cast<int>(m_rows.size()));
        TCategoryGroup& group = groups[g];
        m_rows.push_back({.IsCategory = true,
                          .Caption = group.Shown,
                          .Text = group.Name,
                          .Line = {},
                          .Category = category});
        for (qsizetype i : group.Lines) {
            const QByteArray& line = lines[i];
            QByteArray text = '\t' + LineAfterCategory(line);
            // The title must be read before text is moved into the row below.
            QString caption = RowTitle(text);
            m_rows.push_back({.IsCategory = false,
                              .Caption = std::move(caption),
                              .Text = std::move(text),
                              .Line = line,
                              .Category = category});
        }
    }
}

int TBookmarkTree::BookmarkCount(int category) const {
    // The last category runs to the end of the rows. With starts 0 and 3 and 7 rows, the counts
    // are 3 - 0 - 1 = 2 and 7 - 3 - 1 = 3.
    const int next = category + 1 < CategoryCount() ? CategoryPosition(category + 1) : Size();
    return next - CategoryPosition(category) - 1;
}

QStringList TBookmarkTree::CategoryNames() const {
    QStringList names;
    for (int position : m_categoryPositions) names.append(Row(position).Caption);
    return names;
}

QString TBookmarkTree::KeyPath(int position) const {
    // Row does not check its range, so the position must be valid.
    const TTreeRow& row = Row(position);
    return row.IsCategory ? QString() : RowKeyPath(row.Text);
}

QStringList TBookmarkTree::Description(int position) const {
    const TTreeRow& row = Row(position);
    return row.IsCategory ? QStringList() : SplitDescription(RowDescription(row.Text));
}

}  // namespace corvid

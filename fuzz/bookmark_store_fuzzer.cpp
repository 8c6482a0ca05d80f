// Feeds arbitrary bytes to the bookmark store's loader and line operations: "fdata.dat" is a text file
// users edit by hand. Besides crashes, hangs and runaway memory it checks what the page relies on: every
// bookmark line shows exactly once with its own bytes, positions map to model indexes and back, and the
// line operations keep every line they do not aim at.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QMultiHash>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bookmarks/bookmark_model.h"
#include "bookmarks/bookmark_store.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/store_line.h"

namespace {

using namespace corvid;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The same lines, order aside.
bool SameLines(const TStoreLines& a, const TStoreLines& b) {
    if (a.size() != b.size()) return false;
    QHash<QByteArray, int> count;
    for (const QByteArray& line : a) ++count[line];
    for (const QByteArray& line : b)
        if (--count[line] < 0) return false;
    return true;
}

void CheckTree(const TStoreLines& lines) {
    const TBookmarkTree tree(lines);
    TStoreLines shown;
    int categories = 0;
    for (int position = 0; position < tree.Size(); ++position) {
        const TTreeRow& row = tree.Row(position);
        Require(row.Category >= 0 && row.Category < tree.CategoryCount());
        Require(tree.ParentPosition(position) <= position);
        if (row.IsCategory) {
            Require(tree.CategoryPosition(categories++) == position);
            Require(tree.KeyPath(position).isEmpty() && tree.Description(position).isEmpty());
            continue;
        }
        Require(!row.Line.isEmpty());
        Require(row.Text == '\t' + LineAfterCategory(row.Line));
        Require(CategoryKey(LineCategory(row.Line)) ==
                CategoryKey(tree.Row(tree.ParentPosition(position)).Text));
        for (const QString& piece : tree.Description(position)) Require(!piece.isEmpty());
        (void)tree.KeyPath(position);
        shown.append(row.Line);
    }
    Require(categories == tree.CategoryCount());
    TStoreLines bookmarks = lines;
    bookmarks.removeIf(IsBlankStoreLine);
    Require(SameLines(shown, bookmarks));

    TBookmarkModel model;
    model.SetTree(tree);
    int walked = 0;
    for (int c = 0; c < model.rowCount(); ++c) {
        const QModelIndex category = model.index(c, 0);
        Require(model.Index(model.Position(category)) == category);
        ++walked;
        for (int b = 0; b < model.rowCount(category); ++b) {
            const QModelIndex bookmark = model.index(b, 0, category);
            Require(model.parent(bookmark) == category);
            Require(model.Index(model.Position(bookmark)) == bookmark);
            ++walked;
        }
    }
    Require(walked == tree.Size());
}

void CheckLineOperations(const TStoreLines& lines) {
    if (lines.isEmpty()) return;
    const QByteArray& some = lines[lines.size() / 2];

    TStoreLines replaced = lines;
    Require(ReplaceStoreLine(replaced, some, "new#line##K"));
    TStoreLines expected = lines;
    expected.removeOne(some);
    expected.append("new#line##K");
    Require(SameLines(replaced, expected));

    TStoreLines removed = lines;
    Require(RemoveStoreLine(removed, some));
    Require(removed.size() == lines.size() - 1);

    const QByteArray category = LineCategory(some);
    TStoreLines renamed = lines;
    RenameCategoryLines(renamed, category, "Renamed");
    TStoreLines withoutCategory = lines;
    RemoveCategoryLines(withoutCategory, category);
    Require(withoutCategory.size() < lines.size());
    for (qsizetype i = 0, kept = 0; i < lines.size(); ++i) {
        const bool inCategory = CategoryKey(LineCategory(lines[i])) == CategoryKey(category);
        // Only the category field changes, and removing keeps the order of the others.
        Require(renamed[i] == (inCategory ? LineWithCategory(lines[i], "Renamed") : lines[i]));
        if (!inCategory) Require(withoutCategory[kept++] == lines[i]);
    }

    TStoreLines tidy = lines;
    TidyStoreLines(tidy);
    for (const QByteArray& line : tidy) Require(!IsBlankStoreLine(line));
    TStoreLines again = tidy;
    TidyStoreLines(again);
    Require(again == tidy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TStoreLines lines = SplitStoreText(bytes);
    for (const QByteArray& line : lines) Require(!line.contains('\r') && !line.contains('\n'));
    Require(SplitStoreText(JoinStoreText(lines)) == lines);

    CheckTree(lines);
    CheckLineOperations(lines);

    // A description typed back in the memo is stored as it was shown.
    for (const QByteArray& line : lines) {
        const QStringList shown = SplitDescription(RowDescription('\t' + LineAfterCategory(line)));
        Require(SplitDescription(JoinDescription(shown)) == shown);
    }
    return 0;
}

// The saved-list reader (".cvq" and ".cvqq" files) on arbitrary bytes: it never crashes, holds no more
// heap than the file can describe, leaves the rows alone when it refuses a file, and a list it took is
// written back and read again with the same rows.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "results/result_row.h"
#include "results/saved_list.h"

namespace {

using namespace corvid;
using corvid::fuzz::Require;

bool SameRows(const TResultRows& a, const TResultRows& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Name != b[i].Name || a[i].ImageIndex != b[i].ImageIndex) return false;
        if (a[i].FullPathBytes() != b[i].FullPathBytes()) return false;
        const QStringList left = CellTexts(a[i]);
        const QStringList right = CellTexts(b[i]);
        if (left.size() != right.size()) return false;
        for (qsizetype c = 0; c < left.size(); ++c) {
            // A text whose malformed bytes became U+FFFD may no longer fit its 16-bit length.
            if (left[c].toUtf8().size() > 65535) continue;
            if (left[c] != right[c]) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString path = QString::fromStdString(fuzz::WriteInputFile(bytes, ".cvqq"));

    TResultRows rows(1);
    rows[0].Name = "kept";
    QString error;
    {
        const fuzz::TPeakHeap heap;
        error = LoadResultList(rows, path);
        // A row costs at least 8 bytes of the file; held as a row, its cells and their texts.
        fuzz::RequireHeapBound(heap, size, 96, 256 << 10, "the reader");
    }
    if (!error.isEmpty()) {
        Require(rows.size() == 1 && rows[0].Name == "kept", "a refused file changed the rows");
        Require(!error.contains(u'\n'), "a message of more than one line");
        return 0;
    }

    const QString again = path + QStringLiteral(".again.cvqq");
    const TSaveListResult saved = SaveResultList(rows, again);
    Require(saved.Ok(), "a list read could not be written");
    TResultRows reread;
    Require(LoadResultList(reread, again).isEmpty(), "a list written could not be read");
    Require(SameRows(rows, reread), "a list written and read again differs");
    return 0;
}

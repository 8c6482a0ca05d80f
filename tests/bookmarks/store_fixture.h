/*
 * Each test gets its own temporary tree, and paths, writes and reads all go to the same store file
 * in its data folder. The printers make a failed comparison of raw bytes readable.
 */
#pragma once
// A data folder of its own per test, with the store file written from bytes and read back as bytes.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

#include "bookmarks/store_line.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_tree.h"

// Lets GoogleTest print store bytes, control characters visible.
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"';
    // Plain char may be signed, so the casts keep a byte such as 0xE9 from printing as a negative
    // or widened number: it shows as \xe9.
    for (char c : b) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127)
            *os << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << std::dec;
        else
            *os << c;
    }
    *os << '"';
}
inline void PrintTo(const QList<QByteArray>& lines, std::ostream* os) {
    *os << "{";
    for (const QByteArray& l : lines) {
        *os << " ";
        PrintTo(l, os);
    }
    *os << " }";
}

namespace corvid::test {

class StoreFixture : public testing::Test {
  protected:
    // The tree is declared before m_folder and so exists when this initializer uses it. The slash
    // at the end lets file names be appended directly.
    StoreFixture() : m_folder(tree.Dir("data") + "/") {}

    QString DataFolder() const { return QString::fromStdString(m_folder); }
    std::string StorePath() const { return m_folder + "fdata.dat"; }
    void WriteStore(std::string_view bytes) { tree.File("data/fdata.dat", bytes); }
    // A store that cannot be opened reads as "<missing>", which differs from an empty one.
    QByteArray StoreBytes() const {
        QFile f(QString::fromStdString(StorePath()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    TStoreLines StoreLinesOnDisk() const { return SplitStoreText(StoreBytes()); }

    TempTree tree;
    RecordingDialogs dialogs;

  private:
    std::string m_folder;
};

inline TStoreLines Lines(std::initializer_list<const char*> lines) {
    TStoreLines out;
    for (const char* l : lines) out.append(QByteArray(l));
    return out;
}

}  // namespace corvid::test

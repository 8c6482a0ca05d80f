#include "results/saved_list.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/whole_save.h"
#include "platform/regular_file.h"

namespace corvid {

namespace {

constexpr char kMagic[3] = {'L', 'V', 'F'};
constexpr qsizetype kMaxField = 65535;  // counts and lengths are 16-bit fields
// A row's cell count, image index and caption length.
constexpr std::size_t kMinRowBytes = 8;
// Rows are gathered and handed to the file in pieces of about this size.
constexpr qsizetype kFlushBytes = 1 << 20;

const QString kIoError = QStringLiteral("I/O Error");

// One name of a folder's listing: no "/", and neither "." nor "..". Empty is a row without a name.
bool IsPlainName(const QByteArray& name) {
    return !name.contains('/') && name != "." && name != "..";
}

QString BareName(const QString& path) {
    return QFileInfo(path).fileName();
}

void AppendU16(QByteArray& out, qsizetype v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void AppendI32(QByteArray& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((u >> shift) & 0xFF));
}

// A text as its 16-bit byte length and its bytes (UTF-8, or a name as the file system gave it). A
// longer text is cut before the first byte that would not fit, backing up over continuation bytes
// so no character is split.
void AppendText(QByteArray& out, std::string_view bytes) {
    std::size_t size = bytes.size();
    if (size > static_cast<std::size_t>(kMaxField)) {
        size = kMaxField;
        while (size > 0 && (static_cast<unsigned char>(bytes[size]) & 0xC0) == 0x80) --size;
    }
    AppendU16(out, static_cast<qsizetype>(size));
    out.append(bytes.data(), static_cast<qsizetype>(size));
}

void AppendText(QByteArray& out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    AppendText(out, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Reads the fixed-size fields of a saved list and notices when the file runs out.
class Reader {
  public:
    explicit Reader(QFile& file) : m_file(file) {}

    bool Bytes(char* into, qint64 count) { return m_file.read(into, count) == count; }
    std::size_t BytesLeft() const {
        const qint64 left = m_file.size() - m_file.pos();
        return left > 0 ? static_cast<std::size_t>(left) : 0;
    }
    bool U16(int& v) {
        unsigned char b[2];
        if (!Bytes(reinterpret_cast<char*>(b), 2)) return false;
        v = b[0] | (b[1] << 8);
        return true;
    }
    bool I32(std::int32_t& v) {
        unsigned char b[4];
        if (!Bytes(reinterpret_cast<char*>(b), 4)) return false;
        const std::uint32_t u = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
        v = static_cast<std::int32_t>(u);
        return true;
    }
    // A text takes its declared length in the file but ends at its first zero byte, if any.
    bool Text(QByteArray& text) {
        int length = 0;
        if (!U16(length) || static_cast<std::size_t>(length) > BytesLeft()) return false;
        text.resize(length);
        if (!Bytes(text.data(), length)) return false;
        if (const auto* zero = static_cast<const char*>(std::memchr(text.constData(), 0, length)))
            text.truncate(zero - text.constData());
        return true;
    }

  private:
    QFile& m_file;
};

}  // namespace

QString TSaveListResult::TruncationNotice() const {
    if (Saved >= Total) return {};
    return QStringLiteral("Only the first %1 of %2 rows were saved: a saved list holds at most %1 rows.")
        .arg(Saved)
        .arg(Total);
}

bool ReportSaveResult(const TSaveListResult& result, Dialogs& dialogs) {
    if (!result.Ok()) {
        dialogs.Message(kIoError, result.Error, TMessageIcon::Error);
        return false;
    }
    if (const QString notice = result.TruncationNotice(); !notice.isEmpty()) dialogs.Inform(notice);
    return true;
}

bool ReportLoadError(const QString& error, Dialogs& dialogs) {
    if (error.isEmpty()) return true;
    dialogs.Message(kIoError, error, TMessageIcon::Error);
    return false;
}

TSaveListResult SaveResultList(const TResultRows& rows, const QString& path) {
    const qsizetype total = static_cast<qsizetype>(rows.size());
    const qsizetype saved = std::min(total, kMaxField);

    // Written beside the target and renamed over it: a failed save leaves the old list whole.
    QSaveFile file(path);
    TSaveListResult result{.Saved = saved, .Total = total};
    const auto fail = [&](const QString& what) {
        result.Error = QStringLiteral("%1 \"%2\": %3").arg(what, BareName(path), file.errorString());
        return result;
    };
    if (!OpenForWholeSave(file)) return fail(QStringLiteral("Cannot create file"));

    QByteArray out;
    out.append(kMagic, sizeof kMagic);
    AppendU16(out, saved);
    for (qsizetype r = 0; r < saved; ++r) {
        const TResultRow& row = rows[static_cast<std::size_t>(r)];
        const int cells = std::min(CellCount(row), static_cast<int>(kMaxField));
        AppendU16(out, cells);
        AppendI32(out, row.ImageIndex);
        AppendText(out, row.Name);
        for (int c = 0; c < cells; ++c) {
            if (c == kLocationCell && row.Folder)
                AppendText(out, *row.Folder);
            else
                AppendText(out, CellText(row, c));
        }
        if (out.size() >= kFlushBytes) {
            if (!WriteWhole(file, out)) return fail(QStringLiteral("Cannot write file"));
            out.clear();
        }
    }
    if (!WriteWhole(file, out) || !file.commit()) return fail(QStringLiteral("Cannot write file"));

    return result;
}

QString LoadResultList(TResultRows& rows, const QString& path) {
    const QString name = BareName(path);

    // FIFOs, devices and sockets are never read (reading one could block for ever), and the open
    // itself never waits for a FIFO's writer.
    TRegularFile opened = OpenRegularFile(AT_FDCWD, QFile::encodeName(path).toStdString());
    // A folder is no file, as when a list was deleted and a folder took its name.
    if (opened.Error == ENOENT || opened.Error == ENOTDIR ||
        (opened.NotRegular && S_ISDIR(opened.Stat.st_mode)))
        return QStringLiteral("File \"%1\" does not exist!").arg(name);
    if (opened.NotRegular) return QStringLiteral("\"%1\" is not a ListView file!").arg(name);
    if (!opened.IsOpen())
        return QStringLiteral("Cannot open file \"%1\": %2")
            .arg(name, QString::fromLocal8Bit(std::strerror(opened.Error)));
    QFile file;
    if (!file.open(opened.Fd.Release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QStringLiteral("Cannot open file \"%1\": %2").arg(name, file.errorString());

    Reader in(file);
    char magic[sizeof kMagic];
    if (!in.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
        return QStringLiteral("\"%1\" is not a ListView file!").arg(name);

    // Read into a list of its own: a file that breaks off part way leaves the shown rows alone.
    TResultRows loaded;
    int rowCount = 0;
    bool whole = in.U16(rowCount);
    // A row takes at least 8 bytes of the file: a count the file cannot hold reserves no more.
    if (whole) loaded.reserve(std::min(static_cast<std::size_t>(rowCount), in.BytesLeft() / kMinRowBytes));
    for (int r = 0; whole && r < rowCount; ++r) {
        int cellCount = 0;
        std::int32_t imageIndex = 0;
        QByteArray caption, location;
        QStringList cells;
        whole = in.U16(cellCount) && in.I32(imageIndex) && in.Text(caption);
        for (int c = 0; whole && c < cellCount; ++c) {
            QByteArray cell;
            whole = in.Text(cell);
            if (!whole) break;
            if (c == kLocationCell) location = cell;
            cells << QString::fromUtf8(cell);
        }
        if (!whole) break;
        // A row names a file in its folder: a name that leads elsewhere would have Open and Move to
        // Trash act on a file outside the list.
        if (!IsPlainName(caption))
            return QStringLiteral(
                       "\"%1\" is not a valid saved list: row %2 does not name a file in its folder.")
                .arg(name)
                .arg(r + 1);
        TResultRow row = MakeSavedRow(caption, cells, imageIndex);
        // The name and folder keep their bytes, also where they are not UTF-8.
        if (cellCount > 0) row.Folder = std::make_shared<const std::string>(location.toStdString());
        loaded.push_back(std::move(row));
    }
    if (!whole && file.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read file \"%1\": %2").arg(name, file.errorString());
    if (!whole)
        return QStringLiteral("\"%1\" is not a valid saved list: it ends before its last row.").arg(name);

    rows.swap(loaded);
    return {};
}

}  // namespace corvid

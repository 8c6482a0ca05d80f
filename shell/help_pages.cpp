/*
 * Brings the help pages from the program to the data folder and from there to the window. Writing
 * puts the embedded bytes into files that are not there yet; loading reads such a file back, takes
 * it apart as MHTML and decodes the root part into HTML, keeping the other parts by URL for the
 * page's references. A load that fails still yields a document to show: a message, with Ok left
 * false.
 */
#include "shell/help_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <string>

#include "platform/regular_file.h"
#include "shell/file_writer.h"
#include "shell/mhtml.h"

namespace corvid {

// Made at build time from shell/help/ (pack_help_pages).
std::string_view EmbeddedHelpPageData(int page);

namespace {

// The names are compared as they stand, so `charset` must be in lower case, as ReadMhtml delivers
// it. A missing charset and one QStringDecoder does not know both fall back to UTF-8.
QString DecodeText(const std::string& bytes, const std::string& charset) {
    const auto size = static_cast<qsizetype>(bytes.size());
    if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii")
        return QString::fromUtf8(bytes.data(), size);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "iso-8859-15" ||
        charset == "windows-1252")
        return QString::fromLatin1(bytes.data(), size);
    QStringDecoder decoder(charset.c_str());
    if (!decoder.isValid()) return QString::fromUtf8(bytes.data(), size);
    return decoder.decode(QByteArrayView(bytes.data(), size));
}

THelpDocument Message(const QString& path, const QString& problem, const QString& remedy) {
    THelpDocument doc;
    // One arg() call fills all three places at once, so a "%2" inside the path stays text.
    // Escaping keeps a "<" in a file name from becoming markup.
    doc.Html = QStringLiteral(
                   "<html><body style=\"font-family: sans-serif;\">"
                   "<h2 style=\"color: #800000;\">This help page cannot be shown</h2>"
                   "<p>The help page file <b>%1</b> %2</p><p>%3</p></body></html>")
                   .arg(QDir::toNativeSeparators(path).toHtmlEscaped(), problem.toHtmlEscaped(),
                        remedy.toHtmlEscaped());
    return doc;
}

const QString kWriteAgain =
    QStringLiteral("Press \"Help\" at the top of the window to write the missing help pages again.");
// For a file that exists but is unusable: WriteMissingHelpPages replaces nothing, so the bad file
// has to go first.
const QString kDeleteAndWriteAgain = QStringLiteral(
    "Delete the file and press \"Help\" at the top of the window to get the original page back.");

}  // namespace

QString HelpPageFileName(int page) {
    return QString::number(page) + QStringLiteral(".mht");
}

QByteArray EmbeddedHelpPage(int page) {
    const std::string_view bytes = EmbeddedHelpPageData(page);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

THelpPagesWritten WriteMissingHelpPages(const QString& dataFolder) {
    THelpPagesWritten result;
    for (int page = 1; page <= kHelpPageCount; ++page) {
        const std::string_view bytes = EmbeddedHelpPageData(page);
        const TWriteOutcome outcome = WriteFileIfMissing(
            QFile::encodeName(dataFolder + HelpPageFileName(page)).toStdString(), bytes, 0644);
        // A failed page does not stop the loop; an outcome that is neither Written nor Failed is
        // listed nowhere.
        if (outcome.Result == TWriteResult::Written) result.Written << HelpPageFileName(page);
        if (outcome.Result == TWriteResult::Failed) result.Errors << QString::fromStdString(outcome.Error);
    }
    return result;
}

QByteArray THelpDocument::Resource(const QUrl& reference) const {
    const auto found = Resources.constFind(BaseUrl.resolved(reference));
    if (found != Resources.constEnd()) return *found;
    return Resources.value(reference);
}

THelpDocument LoadHelpPage(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return Message(path, QStringLiteral("is missing."), kWriteAgain);
    if (!info.isFile())
        return Message(
            path, QStringLiteral("is not a file."),
            QStringLiteral("Remove it and press \"Help\" at the top of the window to write the help "
                           "pages again."));
    if (info.size() > kMaxHelpPageBytes)
        return Message(path, QStringLiteral("is too large to be a help page."), kDeleteAndWriteAgain);
    std::string bytes;
    // The file can change after the checks above, so the read gets the limit too and its own
    // failure message.
    if (!ReadRegularFile(QFile::encodeName(path).toStdString(), static_cast<std::size_t>(kMaxHelpPageBytes),
                         bytes)
             .Ok())
        return Message(path, QStringLiteral("cannot be read."), kDeleteAndWriteAgain);

    const TMhtmlDocument mhtml = ReadMhtml(bytes);
    if (mhtml.Root < 0)
        return Message(path, QStringLiteral("is damaged. ") + QString::fromStdString(mhtml.Error),
                       kDeleteAndWriteAgain);
    THelpDocument doc;
    doc.Ok = true;
    const TMhtmlPart& root = mhtml.Parts[static_cast<std::size_t>(mhtml.Root)];
    // Text parts travel with CR LF line ends; the HTML renderer takes a lone CR for a character.
    doc.Html = DecodeText(root.Body, root.Charset).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    doc.BaseUrl = QUrl(QString::fromStdString(root.ContentLocation));
    // A part with both a location and an id is stored under both keys; of two parts with the same
    // key the later one wins.
    for (std::size_t i = 0; i < mhtml.Parts.size(); ++i) {
        if (static_cast<int>(i) == mhtml.Root) continue;
        const TMhtmlPart& part = mhtml.Parts[i];
        const QByteArray body(part.Body.data(), static_cast<qsizetype>(part.Body.size()));
        if (!part.ContentLocation.empty())
            doc.Resources.insert(doc.BaseUrl.resolved(QUrl(QString::fromStdString(part.ContentLocation))),
                                 body);
        // The ids come without their angle brackets, so "<logo>" is found by the reference
        // "cid:logo".
        if (!part.ContentId.empty())
            doc.Resources.insert(QUrl(QStringLiteral("cid:") + QString::fromStdString(part.ContentId)), body);
    }
    return doc;
}

}  // namespace corvid

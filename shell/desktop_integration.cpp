#include "shell/desktop_integration.h"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "shell/file_writer.h"

namespace corvid {
namespace {

// Every file we write begins with this comment (in the file's own comment syntax).
const QString kMarkText = QStringLiteral("Written by Corvid Seek at each start; its uninstall removes it.");
// Bytes read of a file to tell whether it is ours, and at most of Thunar's uca.xml.
constexpr std::size_t kMarkSearchBytes = 64 * 1024;
constexpr std::size_t kMaxUcaBytes = 4 * 1024 * 1024;

const QString kMimeTool = QStringLiteral("update-mime-database");
const QString kDesktopTool = QStringLiteral("update-desktop-database");

enum class TFileKind {
    MimePackage,
    Application,
    DolphinMenu,
    NemoFolder,
    NemoBackground,
    NautilusScript,
    CajaScript,
    IndexService
};

struct TOwnFile {
    TFileKind Kind;
    bool InConfigHome;
    const char* Path;  // below the data or config home
    mode_t Mode;
};

// Service menus and scripts must be executable: Dolphin ignores a service menu in the user's folder
// that is not, and the file managers list only executable scripts.
const TOwnFile kOwnFiles[] = {
    {TFileKind::MimePackage, false, "mime/packages/corvid-seek.xml", 0644},
    {TFileKind::Application, false, "applications/corvid-seek.desktop", 0644},
    {TFileKind::DolphinMenu, false, "kio/servicemenus/corvid-seek.desktop", 0755},
    {TFileKind::NemoFolder, false, "nemo/actions/corvid-seek-folder.nemo_action", 0644},
    {TFileKind::NemoBackground, false, "nemo/actions/corvid-seek-background.nemo_action", 0644},
    {TFileKind::NautilusScript, false, "nautilus/scripts/Search Files   CS", 0755},
    {TFileKind::CajaScript, true, "caja/scripts/Search Files   CS", 0755},
    {TFileKind::IndexService, true, "systemd/user/corvid-seek-index.service", 0644},
};

// A path as the file system takes it.
std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString FullPath(const TXdgFolders& folders, const TOwnFile& file) {
    return (file.InConfigHome ? folders.ConfigHome : folders.DataHome) + QLatin1Char('/') +
           QLatin1String(file.Path);
}

QString UcaPath(const TXdgFolders& folders) {
    return folders.ConfigHome + QStringLiteral("/Thunar/uca.xml");
}

QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QString AbsoluteEnvironment(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? WithoutTrailingSlash(value) : QString();
}

QString HomeFolder() {
    QString home = AbsoluteEnvironment("HOME");
    if (home.isEmpty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            home = WithoutTrailingSlash(QString::fromLocal8Bit(pw->pw_dir));
    return home;
}

// A path the files can carry: absolute, and no control character (a line break would end the line
// of the entry it stands in).
QString ProgramPathProblem(const QString& path) {
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("The program's path \"%1\" is not a full path.").arg(path);
    for (QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("The program's path holds a control character.");
    return {};
}

// A string value of a desktop entry or key file: backslashes and control characters escaped.
QString KeyFileValue(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString XmlText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

// Nemo and Thunar replace "%" codes anywhere in the command, inside quotes too: a literal percent
// sign is written twice.
QString PercentDoubled(QString text) {
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

QByteArray Lines(const QStringList& lines, const QByteArray& lineEnd = "\n") {
    QByteArray out;
    for (const QString& line : lines) out += line.toUtf8() + lineEnd;
    return out;
}

QByteArray Content(TFileKind kind, const QString& program) {
    switch (kind) {
        case TFileKind::MimePackage:
            return MimePackageXml();
        case TFileKind::Application:
            return ApplicationEntry(program);
        case TFileKind::DolphinMenu:
            return DolphinServiceMenu(program);
        case TFileKind::NemoFolder:
            return NemoFolderAction(program);
        case TFileKind::NemoBackground:
            return NemoBackgroundAction(program);
        case TFileKind::NautilusScript:
            return FileManagerScript(program, QStringLiteral("NAUTILUS"));
        case TFileKind::CajaScript:
            return FileManagerScript(program, QStringLiteral("CAJA"));
        case TFileKind::IndexService:
            return IndexServiceUnit(program);
    }
    return {};
}

bool IsOurs(const QString& path) {
    std::string bytes;
    return ReadRegularFile(Native(path), kMarkSearchBytes, bytes).Ok() &&
           bytes.find(kOwnMark) != std::string::npos;
}

bool Exists(const QString& path) {
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// ---- Thunar's uca.xml, read as bytes so that what is not ours stays exactly as it was.

struct TUcaAction {
    qsizetype Begin = 0, End = 0;  // the <action> element, from "<" to after ">"
    QByteArray UniqueId;
};

struct TUcaScan {
    bool Ok = false;
    QString Error;
    qsizetype RootClose = -1;  // where "</actions>" begins
    std::vector<TUcaAction> Actions;
};

QByteArray XmlUnescaped(const QByteArray& text) {
    QXmlStreamReader reader(QByteArrayLiteral("<x>") + text + QByteArrayLiteral("</x>"));
    reader.readNextStartElement();
    return reader.readElementText().trimmed().toUtf8();
}

TUcaScan ScanUca(const QByteArray& xml) {
    TUcaScan scan;
    {
        // Well-formed, and the root is <actions>: else the file is not touched.
        QXmlStreamReader reader(xml);
        if (!reader.readNextStartElement() || reader.name() != QLatin1String("actions")) {
            scan.Error = QStringLiteral("it is not a list of Thunar actions");
            return scan;
        }
        while (!reader.atEnd()) reader.readNext();
        if (reader.hasError()) {
            scan.Error = QStringLiteral("it is not well-formed XML (%1, line %2)")
                             .arg(reader.errorString())
                             .arg(reader.lineNumber());
            return scan;
        }
    }
    std::vector<QByteArray> open;  // element names from the root down
    bool inUniqueId = false;
    QByteArray uniqueId;
    const qsizetype n = xml.size();
    qsizetype at = 0;
    const auto skipTo = [&](const char* end, qsizetype from) {
        const qsizetype found = xml.indexOf(end, from);
        return found < 0 ? n : found + static_cast<qsizetype>(qstrlen(end));
    };
    while (at < n) {
        if (xml[at] != '<') {
            const qsizetype next = xml.indexOf('<', at);
            const qsizetype end = next < 0 ? n : next;
            if (inUniqueId) uniqueId += xml.mid(at, end - at);
            at = end;
            continue;
        }
        if (xml.mid(at, 4) == "<!--") {
            at = skipTo("-->", at + 4);
        } else if (xml.mid(at, 9) == "<![CDATA[") {
            const qsizetype end = skipTo("]]>", at + 9);
            if (inUniqueId) uniqueId += xml.mid(at, end - at);  // unescaped with the rest
            at = end;
        } else if (xml.mid(at, 2) == "<?") {
            at = skipTo("?>", at + 2);
        } else if (xml.mid(at, 2) == "<!") {
            at = skipTo(">", at + 2);
        } else if (xml.mid(at, 2) == "</") {
            const qsizetype end = skipTo(">", at + 2);
            if (open.size() == 1) scan.RootClose = at;
            if (open.size() == 2 && open.back() == "action" && !scan.Actions.empty() &&
                scan.Actions.back().End == 0) {
                scan.Actions.back().End = end;
                scan.Actions.back().UniqueId = XmlUnescaped(uniqueId);
            }
            if (open.size() == 3 && open.back() == "unique-id") inUniqueId = false;
            if (!open.empty()) open.pop_back();
            at = end;
        } else {
            qsizetype nameEnd = at + 1;
            while (nameEnd < n && !QChar::isSpace(static_cast<uchar>(xml[nameEnd])) && xml[nameEnd] != '/' &&
                   xml[nameEnd] != '>')
                ++nameEnd;
            const QByteArray name = xml.mid(at + 1, nameEnd - at - 1);
            // To the tag's end, past quoted attribute values (which may hold ">").
            qsizetype end = nameEnd;
            char quote = 0;
            while (end < n && (quote || xml[end] != '>')) {
                if (quote && xml[end] == quote)
                    quote = 0;
                else if (!quote && (xml[end] == '"' || xml[end] == '\''))
                    quote = xml[end];
                ++end;
            }
            const bool empty = end > 0 && end < n && xml[end - 1] == '/';
            if (open.size() == 1 && name == "action") {
                scan.Actions.push_back({at, empty ? end + 1 : 0, {}});
                uniqueId.clear();
            }
            if (!empty) {
                open.push_back(name);
                if (open.size() == 3 && name == "unique-id" && open[1] == "action") inUniqueId = true;
            }
            at = end + 1;
        }
    }
    if (scan.RootClose < 0) {
        scan.Error = QStringLiteral("it has no end");
        return scan;
    }
    scan.Ok = true;
    return scan;
}

QByteArray LineEndOf(const QByteArray& bytes) {
    return bytes.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Removes [begin, end) from `bytes` with the line end that was added with it, so a file we added to
// comes back as it was: the element's own lines when it stood on lines of its own, else the line
// end before it.
void RemoveElement(QByteArray& bytes, qsizetype begin, qsizetype end) {
    qsizetype from = begin;
    while (from > 0 && (bytes[from - 1] == ' ' || bytes[from - 1] == '\t')) --from;
    qsizetype to = end;
    while (to < bytes.size() && (bytes[to] == ' ' || bytes[to] == '\t')) ++to;
    const bool startsLine = from == 0 || bytes[from - 1] == '\n';
    const qsizetype lineEndAfter = bytes.mid(to, 2) == "\r\n" ? 2 : bytes.mid(to, 1) == "\n" ? 1 : 0;
    if (startsLine && lineEndAfter > 0) {
        bytes.remove(from, to + lineEndAfter - from);
    } else if (startsLine && from > 0) {
        const qsizetype lineEndBefore = from >= 2 && bytes.mid(from - 2, 2) == "\r\n" ? 2 : 1;
        bytes.remove(from - lineEndBefore, end - (from - lineEndBefore));
    } else {
        bytes.remove(begin, end - begin);
    }
}

std::vector<const TUcaAction*> OurActions(const TUcaScan& scan) {
    std::vector<const TUcaAction*> ours;
    for (const TUcaAction& a : scan.Actions)
        if (a.UniqueId == kThunarActionId) ours.push_back(&a);
    return ours;
}

// ---- Running the tools.

QString ToolError(const QString& program, const QString& why) {
    return QStringLiteral("%1 could not update its database: %2").arg(program, why);
}

void RunTool(TDesktopTools& tools, const QString& program, const QString& folder,
             TDesktopIntegrationReport& report) {
    if (!tools.Exists(program)) return;
    QString error;
    report.ToolsRun << program;
    if (!tools.Run(program, {folder}, error)) report.Errors << ToolError(program, error);
}

// The database is older than a file it is built from, or missing.
bool CacheIsStale(const QString& cache, const QString& source) {
    const QFileInfo c(cache), s(source);
    if (!s.exists()) return false;
    return !c.exists() || c.lastModified() < s.lastModified();
}

}  // namespace

// ---- The XDG folders and the tools.

namespace {

// The absolute folders of a colon-separated list in the environment, else `fallback`.
QStringList FolderList(const char* name, const QStringList& fallback) {
    QStringList folders;
    for (const QString& dir : qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) folders << WithoutTrailingSlash(dir);
    return folders.isEmpty() ? fallback : folders;
}

}  // namespace

TXdgFolders TXdgFolders::FromEnvironment() {
    TXdgFolders folders;
    const QString home = HomeFolder();
    folders.DataHome = AbsoluteEnvironment("XDG_DATA_HOME");
    if (folders.DataHome.isEmpty() && !home.isEmpty())
        folders.DataHome = home + QStringLiteral("/.local/share");
    folders.ConfigHome = AbsoluteEnvironment("XDG_CONFIG_HOME");
    if (folders.ConfigHome.isEmpty() && !home.isEmpty())
        folders.ConfigHome = home + QStringLiteral("/.config");
    folders.ConfigDirs = FolderList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    folders.DataDirs =
        FolderList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    return folders;
}

TSystemFiles FindSystemFiles(const TXdgFolders& folders) {
    TSystemFiles found;
    const QString id = QLatin1String(kApplicationId);
    for (const QString& dir : folders.DataDirs) {
        const QString entry = dir + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
        const QString package = dir + QStringLiteral("/mime/packages/") + id + QStringLiteral(".xml");
        if (found.DesktopEntry.isEmpty() && QFileInfo(entry).isFile()) found.DesktopEntry = entry;
        if (found.MimePackage.isEmpty() && QFileInfo(package).isFile()) found.MimePackage = package;
    }
    return found;
}

bool TDesktopTools::Exists(const QString& program) const {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool TDesktopTools::Run(const QString& program, const QStringList& arguments, QString& error) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        error = QStringLiteral("it is not installed");
        return false;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(5000)) {
        error = process.errorString();
        return false;
    }
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        error = QStringLiteral("it did not finish within %1 seconds").arg(kToolTimeoutMs / 1000);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll().left(500)).trimmed();
        error = QStringLiteral("it failed (exit status %1)").arg(process.exitCode()) +
                (output.isEmpty() ? QString() : QStringLiteral(": ") + output);
        return false;
    }
    return true;
}

// ---- Quoting.

QString DesktopExecArgument(const QString& argument) {
    // The quoting rules of Exec first, then the escapes of a string value: a backslash in the path
    // ends up as four.
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return KeyFileValue(PercentDoubled(quoted));
}

QString SystemdExecArgument(const QString& argument) {
    // "%" starts a specifier and "$" a variable in a unit's command line: both are doubled. A word with
    // anything but plain characters is put in double quotes, where only "\\" and "\"" need escaping.
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%")).replace(QLatin1Char('$'), QStringLiteral("$$"));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:,=@%$-]+$"));
    if (plain.match(text).hasMatch()) return text;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QByteArray IndexServiceUnit(const QString& programPath) {
    // Installed but not enabled: the index is kept fresh without the window only when the user asks
    // (systemctl --user enable --now corvid-seek-index.service).
    return Lines({
        QStringLiteral("# %1. Enable it with: systemctl --user enable --now corvid-seek-index.service")
            .arg(QLatin1String(kOwnMark)),
        QStringLiteral("[Unit]"),
        QStringLiteral("Description=Corvid Seek: keep the index of names fresh"),
        QStringLiteral(""),
        QStringLiteral("[Service]"),
        QStringLiteral("Type=simple"),
        QStringLiteral("ExecStart=%1 index --watch").arg(SystemdExecArgument(programPath)),
        QStringLiteral("Restart=on-failure"),
        QStringLiteral("Nice=10"),
        QStringLiteral("IOSchedulingClass=idle"),
        QStringLiteral(""),
        QStringLiteral("[Install]"),
        QStringLiteral("WantedBy=default.target"),
    });
}

QString ShellQuoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString LocalPathOfArgument(const QString& argument) {
    if (!argument.startsWith(QLatin1String("file://")) || QFileInfo::exists(argument)) return argument;
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) return argument;
    const QString path = url.toLocalFile();
    return path.isEmpty() ? argument : path;
}

// ---- The files.

namespace {

// The icon of the program and its lists: the one a system package installs, else the theme's.
QString EntryIcon(TEntryOwner owner) {
    return owner == TEntryOwner::System ? QLatin1String(kApplicationId) : QStringLiteral("system-search");
}

// The lines of `lines` with `mark` put in as the second line when the file is the user's copy.
QStringList Marked(QStringList lines, TEntryOwner owner, const QString& mark) {
    if (owner == TEntryOwner::User) lines.insert(1, mark);
    return lines;
}

}  // namespace

QByteArray MimePackageXml(TEntryOwner owner) {
    // Both kinds of list begin with "LVF" and nothing in their first bytes tells them apart, so
    // only the first type claims the magic: a list whose name lost its extension opens as a saved
    // search. The globs decide before the magic does, and match the extension as exactly as the
    // program tests it.
    const QString icon = QStringLiteral("    <icon name=\"%1\"/>").arg(EntryIcon(owner));
    return Lines(Marked(
        {
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
            QStringLiteral("<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"),
            QStringLiteral("  <mime-type type=\"%1\">").arg(QLatin1String(kSavedSearchMimeType)),
            QStringLiteral("    <comment>Corvid Seek saved search</comment>"),
            icon,
            QStringLiteral("    <glob pattern=\"*.cvq\" case-sensitive=\"true\"/>"),
            QStringLiteral("    <magic priority=\"50\">"),
            QStringLiteral("      <match type=\"string\" offset=\"0\" value=\"LVF\"/>"),
            QStringLiteral("    </magic>"),
            QStringLiteral("  </mime-type>"),
            QStringLiteral("  <mime-type type=\"%1\">").arg(QLatin1String(kSavedDuplicatesMimeType)),
            QStringLiteral("    <comment>Corvid Seek saved duplicate search</comment>"),
            icon,
            QStringLiteral("    <glob pattern=\"*.cvqq\" case-sensitive=\"true\"/>"),
            QStringLiteral("  </mime-type>"),
            QStringLiteral("</mime-info>"),
        },
        owner, QStringLiteral("<!-- %1 -->").arg(kMarkText)));
}

QByteArray ApplicationEntry(const QString& programPath, TEntryOwner owner) {
    return Lines(Marked(
        {
            QStringLiteral("[Desktop Entry]"),
            QStringLiteral("Type=Application"),
            QStringLiteral("Version=1.4"),
            QStringLiteral("Name=Corvid Seek"),
            QStringLiteral("GenericName=File Search"),
            QStringLiteral("Comment=Find files, duplicate files and keys of a Wine registry"),
            QStringLiteral("Keywords=find;search;files;duplicates;registry;"),
            QStringLiteral("Icon=%1").arg(EntryIcon(owner)),
            QStringLiteral("Exec=%1 %F").arg(DesktopExecArgument(programPath)),
            QStringLiteral("Terminal=false"),
            QStringLiteral("Categories=Utility;FileTools;"),
            QStringLiteral("MimeType=%1;%2;")
                .arg(QLatin1String(kSavedSearchMimeType), QLatin1String(kSavedDuplicatesMimeType)),
        },
        owner, QStringLiteral("# %1").arg(kMarkText)));
}

QByteArray DolphinServiceMenu(const QString& programPath) {
    // Dolphin offers a folder's service menus on the folder and on the background of the folder
    // shown, so one action covers both; it carries the name of the folder action.
    return Lines({
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("# %1").arg(kMarkText),
        QStringLiteral("Type=Service"),
        QStringLiteral("X-KDE-ServiceTypes=KonqPopupMenu/Plugin"),
        QStringLiteral("MimeType=inode/directory;"),
        QStringLiteral("Actions=SearchFiles;"),
        QString(),
        QStringLiteral("[Desktop Action SearchFiles]"),
        QStringLiteral("Name=%1").arg(QLatin1String(kFolderActionName)),
        QStringLiteral("Icon=system-search"),
        QStringLiteral("Exec=%1 %f").arg(DesktopExecArgument(programPath)),
    });
}

namespace {

// Nemo fills in the codes, then splits the line as a shell would, without running one: the
// program's path goes in single quotes.
QByteArray NemoAction(const QString& programPath, const QString& name, const QString& comment,
                      const QString& code, const QString& selection, const QString& extensions) {
    return Lines({
        QStringLiteral("[Nemo Action]"),
        QStringLiteral("# %1").arg(kMarkText),
        QStringLiteral("Name=%1").arg(name),
        QStringLiteral("Comment=%1").arg(comment),
        QStringLiteral("Exec=%1 %2").arg(KeyFileValue(ShellQuoted(PercentDoubled(programPath))), code),
        QStringLiteral("Icon-Name=system-search"),
        QStringLiteral("Selection=%1").arg(selection),
        QStringLiteral("Extensions=%1").arg(extensions),
        QStringLiteral("Quote=double"),
    });
}

}  // namespace

QByteArray NemoFolderAction(const QString& programPath) {
    return NemoAction(programPath, QLatin1String(kFolderActionName),
                      QStringLiteral("Search this folder with Corvid Seek"), QStringLiteral("%F"),
                      QStringLiteral("s"), QStringLiteral("dir;"));
}

QByteArray NemoBackgroundAction(const QString& programPath) {
    return NemoAction(programPath, QLatin1String(kBackgroundActionName),
                      QStringLiteral("Search the folder shown with Corvid Seek"), QStringLiteral("%P"),
                      QStringLiteral("none"), QStringLiteral("any;"));
}

QByteArray FileManagerScript(const QString& programPath, const QString& variablePrefix) {
    // The selected paths come one per line: the first line is the folder chosen. With nothing
    // chosen it is the folder shown, given as a URI; a plain one is made a path here, one with
    // escapes is decoded by the program. Whatever the file manager hands over stays one quoted
    // argument: it is never run, split or evaluated.
    const QString program = ShellQuoted(programPath);
    return Lines({
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# %1").arg(kMarkText),
        QStringLiteral("# Searches the folder chosen, else the folder shown, with Corvid Seek."),
        QStringLiteral("nl='"),
        QStringLiteral("'"),
        QStringLiteral("target=${%1_SCRIPT_SELECTED_FILE_PATHS-}").arg(variablePrefix),
        QStringLiteral("target=${target%%\"$nl\"*}"),
        QStringLiteral("if [ -z \"$target\" ]; then"),
        QStringLiteral("    target=${%1_SCRIPT_CURRENT_URI-}").arg(variablePrefix),
        QStringLiteral("    case $target in"),
        QStringLiteral("        file:///*%*) ;;"),
        QStringLiteral("        file:///*) target=${target#file://} ;;"),
        QStringLiteral("    esac"),
        QStringLiteral("fi"),
        QStringLiteral("if [ -z \"$target\" ]; then"),
        QStringLiteral("    exec %1").arg(program),
        QStringLiteral("fi"),
        QStringLiteral("exec %1 \"$target\"").arg(program),
    });
}

QByteArray ThunarAction(const QString& programPath, const QByteArray& lineEnd) {
    // Only elements every Thunar version reads: an unknown one makes older versions drop the file.
    // Thunar quotes the path it puts for %f and splits the line without a shell.
    QByteArray action = Lines(
        {
            QStringLiteral("<action>"),
            QStringLiteral("\t<icon>system-search</icon>"),
            QStringLiteral("\t<name>%1</name>").arg(QLatin1String(kFolderActionName)),
            QStringLiteral("\t<unique-id>%1</unique-id>").arg(QLatin1String(kThunarActionId)),
            QStringLiteral("\t<command>%1 %f</command>")
                .arg(XmlText(ShellQuoted(PercentDoubled(programPath)))),
            QStringLiteral("\t<description>Search this folder with Corvid Seek</description>"),
            QStringLiteral("\t<patterns>*</patterns>"),
            QStringLiteral("\t<directories/>"),
            QStringLiteral("</action>"),
        },
        lineEnd);
    action.chop(lineEnd.size());
    return action;
}

TUcaEdit UcaWithOurAction(const QByteArray& uca, const QString& programPath) {
    TUcaEdit edit;
    const TUcaScan scan = ScanUca(uca);
    if (!scan.Ok) {
        edit.Error = scan.Error;
        return edit;
    }
    const QByteArray lineEnd = LineEndOf(uca);
    const QByteArray action = ThunarAction(programPath, lineEnd);
    edit.Ok = true;
    edit.Bytes = uca;
    const std::vector<const TUcaAction*> ours = OurActions(scan);
    if (ours.empty()) {
        // On a line of its own just before "</actions>".
        qsizetype lineStart = scan.RootClose;
        while (lineStart > 0 && (uca[lineStart - 1] == ' ' || uca[lineStart - 1] == '\t')) --lineStart;
        if (lineStart == 0 || uca[lineStart - 1] == '\n')
            edit.Bytes.insert(lineStart, action + lineEnd);
        else
            edit.Bytes.insert(scan.RootClose, lineEnd + action);
        return edit;
    }
    // Ours stays where it is, refreshed; any copy of it goes. From the end, so offsets hold.
    for (auto it = ours.rbegin(); it != ours.rend(); ++it) {
        if (*it == ours.front())
            edit.Bytes.replace((*it)->Begin, (*it)->End - (*it)->Begin, action);
        else
            RemoveElement(edit.Bytes, (*it)->Begin, (*it)->End);
    }
    return edit;
}

TUcaEdit UcaWithoutOurAction(const QByteArray& uca) {
    TUcaEdit edit;
    const TUcaScan scan = ScanUca(uca);
    if (!scan.Ok) {
        edit.Error = scan.Error;
        return edit;
    }
    edit.Ok = true;
    edit.Bytes = uca;
    const std::vector<const TUcaAction*> ours = OurActions(scan);
    for (auto it = ours.rbegin(); it != ours.rend(); ++it)
        RemoveElement(edit.Bytes, (*it)->Begin, (*it)->End);
    return edit;
}

QString LauncherPath(const TXdgFolders& folders) {
    return folders.DataHome + QStringLiteral("/corvid-seek/corvid-seek");
}

QByteArray LauncherScript(const QString& programPath) {
    return Lines({
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# %1").arg(kMarkText),
        QStringLiteral("exec %1 \"$@\"").arg(ShellQuoted(programPath)),
    });
}

QStringList IntegrationFilePaths(const TXdgFolders& folders) {
    QStringList paths;
    for (const TOwnFile& file : kOwnFiles) paths << FullPath(folders, file);
    return paths;
}

// ---- Installing and removing.

namespace {

void Record(const QString& path, const TWriteOutcome& outcome, TDesktopIntegrationReport& report) {
    if (outcome.Result == TWriteResult::Written) report.Written << path;
    if (outcome.Result == TWriteResult::Failed) report.Errors << QString::fromStdString(outcome.Error);
}

// A uca.xml read whole; one larger than we ever expect is left alone rather than cut.
bool ReadWholeUca(const QString& path, std::string& bytes) {
    const TReadResult read = ReadRegularFile(Native(path), kMaxUcaBytes, bytes);
    return read.Ok() && !read.Truncated;
}

// Thunar reads the user's uca.xml instead of the system's: a new one starts as a copy of the
// system's, so the actions Thunar comes with stay. Without Thunar nothing is written, so that a
// later installed Thunar is not left without its own actions.
void InstallThunarAction(const TDesktopIntegrationSetup& setup, TDesktopTools& tools,
                         TDesktopIntegrationReport& report) {
    const QString path = UcaPath(setup.Folders);
    QByteArray base;
    if (Exists(path)) {
        std::string bytes;
        if (!ReadWholeUca(path, bytes)) {
            report.Errors
                << QStringLiteral("Thunar's \"%1\" could not be read: our action was not added.").arg(path);
            return;
        }
        base = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
        for (const QString& dir : setup.Folders.ConfigDirs) {
            std::string bytes;
            if (ReadWholeUca(dir + QStringLiteral("/Thunar/uca.xml"), bytes) &&
                ScanUca(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))).Ok) {
                base = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
                break;
            }
        }
        if (base.isEmpty() && !tools.Exists(QStringLiteral("thunar"))) return;
        if (base.isEmpty()) base = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
    }
    const TUcaEdit edit = UcaWithOurAction(base, setup.ProgramPath);
    if (!edit.Ok) {
        report.Errors << QStringLiteral("Thunar's \"%1\" was left as it is: %2.").arg(path, edit.Error);
        return;
    }
    Record(path, WriteFileKeepingMode(Native(path), edit.Bytes.toStdString(), 0644), report);
}

void RemoveThunarAction(const TDesktopIntegrationSetup& setup, TDesktopIntegrationReport& report) {
    const QString path = UcaPath(setup.Folders);
    if (!Exists(path)) return;
    std::string bytes;
    if (!ReadWholeUca(path, bytes)) {
        report.Errors
            << QStringLiteral("Thunar's \"%1\" could not be read: our action is still in it.").arg(path);
        return;
    }
    const TUcaEdit edit = UcaWithoutOurAction(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!edit.Ok) {
        report.Errors << QStringLiteral("Thunar's \"%1\" was left as it is: %2.").arg(path, edit.Error);
        return;
    }
    Record(path, WriteFileKeepingMode(Native(path), edit.Bytes.toStdString(), 0644), report);
}

// GLib looks a desktop entry's program up before it expands "%%", so it refuses an entry whose
// program path holds "%": such a program is started through a launcher of ours, whose own path has
// none. The program the application entry starts is returned; a launcher no longer needed goes.
QString InstallLauncher(const TDesktopIntegrationSetup& setup, TDesktopIntegrationReport& report) {
    QString launcher = LauncherPath(setup.Folders);
    const bool ours = Exists(launcher) && IsOurs(launcher);
    if (!setup.ProgramPath.contains(QLatin1Char('%'))) {
        if (ours) ::unlink(Native(launcher).c_str());
        return setup.ProgramPath;
    }
    if (launcher.contains(QLatin1Char('%'))) {
        report.Errors << QStringLiteral(
                             "The program's path and the data folder \"%1\" both hold \"%\", which the "
                             "desktop's launchers cannot start.")
                             .arg(setup.Folders.DataHome);
        return setup.ProgramPath;
    }
    if (Exists(launcher) && !ours) {
        report.Errors << QStringLiteral("\"%1\" is not Corvid Seek's: left as it is.").arg(launcher);
        return setup.ProgramPath;
    }
    Record(launcher,
           WriteFileIfChanged(Native(launcher), LauncherScript(setup.ProgramPath).toStdString(), 0755),
           report);
    return launcher;
}

// Removes a file of ours; false (said in the report) when it stays.
bool RemoveOwnFile(const QString& path, TDesktopIntegrationReport& report) {
    if (::unlink(Native(path).c_str()) != 0) {
        report.Errors << QStringLiteral("\"%1\" could not be removed.").arg(path);
        return false;
    }
    report.Removed << path;
    return true;
}

// The system package's entry and file types serve the user as well: a copy of ours beside them
// would show the program twice in the menu, and two definitions of one type may disagree.
bool LeftToSystem(TFileKind kind, const TSystemFiles& system) {
    return (kind == TFileKind::Application && !system.DesktopEntry.isEmpty()) ||
           (kind == TFileKind::MimePackage && !system.MimePackage.isEmpty());
}

bool FoldersKnown(const TDesktopIntegrationSetup& setup, TDesktopIntegrationReport& report) {
    if (!setup.Folders.DataHome.isEmpty() && !setup.Folders.ConfigHome.isEmpty()) return true;
    report.Errors << QStringLiteral("There is no home folder to put the desktop files in.");
    return false;
}

}  // namespace

TDesktopIntegrationReport InstallDesktopIntegration(const TDesktopIntegrationSetup& setup) {
    TDesktopIntegrationReport report;
    TDesktopTools ownTools;
    TDesktopTools& tools = setup.Tools ? *setup.Tools : ownTools;
    if (!FoldersKnown(setup, report)) return report;
    if (const QString problem = ProgramPathProblem(setup.ProgramPath); !problem.isEmpty()) {
        report.Errors << problem + QStringLiteral(" The desktop files were not written.");
        return report;
    }
    bool mimeChanged = false, applicationChanged = false;
    const TSystemFiles system = FindSystemFiles(setup.Folders);
    const QString entryProgram = InstallLauncher(setup, report);
    for (const TOwnFile& file : kOwnFiles) {
        const QString path = FullPath(setup.Folders, file);
        if (LeftToSystem(file.Kind, system)) {
            // A copy written before the package was installed goes.
            if (Exists(path) && IsOurs(path) && RemoveOwnFile(path, report)) {
                mimeChanged |= file.Kind == TFileKind::MimePackage;
                applicationChanged |= file.Kind == TFileKind::Application;
            }
            continue;
        }
        // A file of that name that is not ours (the user's own script, say) stays as it is.
        if (Exists(path) && !IsOurs(path)) {
            report.Errors << QStringLiteral("\"%1\" is not Corvid Seek's: left as it is.").arg(path);
            continue;
        }
        const QString program = file.Kind == TFileKind::Application ? entryProgram : setup.ProgramPath;
        const TWriteOutcome outcome =
            WriteFileIfChanged(Native(path), Content(file.Kind, program).toStdString(), file.Mode);
        Record(path, outcome, report);
        if (outcome.Result == TWriteResult::Written) {
            mimeChanged |= file.Kind == TFileKind::MimePackage;
            applicationChanged |= file.Kind == TFileKind::Application;
        }
    }
    InstallThunarAction(setup, tools, report);

    const QString mimeFolder = setup.Folders.DataHome + QStringLiteral("/mime");
    const QString applications = setup.Folders.DataHome + QStringLiteral("/applications");
    if (mimeChanged ||
        CacheIsStale(mimeFolder + QStringLiteral("/mime.cache"), FullPath(setup.Folders, kOwnFiles[0])))
        RunTool(tools, kMimeTool, mimeFolder, report);
    if (applicationChanged ||
        CacheIsStale(applications + QStringLiteral("/mimeinfo.cache"), FullPath(setup.Folders, kOwnFiles[1])))
        RunTool(tools, kDesktopTool, applications, report);
    return report;
}

TDesktopIntegrationReport UninstallDesktopIntegration(const TDesktopIntegrationSetup& setup) {
    TDesktopIntegrationReport report;
    TDesktopTools ownTools;
    TDesktopTools& tools = setup.Tools ? *setup.Tools : ownTools;
    if (!FoldersKnown(setup, report)) return report;
    bool mimeRemoved = false, applicationRemoved = false;
    for (const TOwnFile& file : kOwnFiles) {
        const QString path = FullPath(setup.Folders, file);
        if (!Exists(path) || !IsOurs(path) || !RemoveOwnFile(path, report)) continue;
        mimeRemoved |= file.Kind == TFileKind::MimePackage;
        applicationRemoved |= file.Kind == TFileKind::Application;
    }
    if (const QString launcher = LauncherPath(setup.Folders); Exists(launcher) && IsOurs(launcher)) {
        if (::unlink(Native(launcher).c_str()) == 0) {
            report.Removed << launcher;
            ::rmdir(Native(QFileInfo(launcher).path()).c_str());  // only when nothing else is in it
        } else {
            report.Errors << QStringLiteral("\"%1\" could not be removed.").arg(launcher);
        }
    }
    RemoveThunarAction(setup, report);
    if (mimeRemoved) RunTool(tools, kMimeTool, setup.Folders.DataHome + QStringLiteral("/mime"), report);
    if (applicationRemoved)
        RunTool(tools, kDesktopTool, setup.Folders.DataHome + QStringLiteral("/applications"), report);
    return report;
}

}  // namespace corvid

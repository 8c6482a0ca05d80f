#pragma once
// The program's place on the desktop, per user: the file types of saved result lists (".cvq",
// ".cvqq") with a desktop entry that opens them, and the folder actions "Search Files   CS" (on a
// folder) and "Search Files  CS" (on a folder's background) for the file managers. Installing
// writes each file only when its bytes differ, through a temporary file and a rename, and touches
// only files of our own (each carries kOwnMark) and our own actions in Thunar's shared uca.xml.
// Nothing else is changed: not the user's default applications (mimeapps.list), not another
// program's files. The desktop and MIME databases are updated afterwards when their tools exist.
// Where a system package installed the desktop entry and the MIME package, those are used: no second
// copy is written for the user (an earlier one of ours is taken away), only the folder actions.
//
// Plain files and short tool runs: a few milliseconds when nothing changed. It touches no widget,
// so start-up may run it on a worker thread.

#include <QString>
#include <QStringList>
#include <functional>

namespace corvid {

// The per-user folders of the XDG base directory rules.
struct TXdgFolders {
    QString DataHome;        // $XDG_DATA_HOME, else ~/.local/share; no trailing "/"
    QString ConfigHome;      // $XDG_CONFIG_HOME, else ~/.config
    QStringList ConfigDirs;  // $XDG_CONFIG_DIRS, else /etc/xdg: where Thunar's default actions live
    QStringList DataDirs;    // $XDG_DATA_DIRS, else /usr/local/share and /usr/share: a package's files

    // From the environment; relative values are ignored, as the rules say. Empty homes when there
    // is no home folder at all.
    static TXdgFolders FromEnvironment();
};

// The database tools; tests record the calls instead of running them.
class TDesktopTools {
  public:
    virtual ~TDesktopTools() = default;
    // Whether `program` can be run (found on PATH).
    virtual bool Exists(const QString& program) const;
    // Runs `program` with `arguments` (never through a shell) and waits at most kToolTimeoutMs;
    // false with `error` when it could not start, failed or took too long (it is then killed).
    virtual bool Run(const QString& program, const QStringList& arguments, QString& error);

    static constexpr int kToolTimeoutMs = 15000;
};

struct TDesktopIntegrationSetup {
    QString ProgramPath;  // the program's own full path, as the actions start it
    TXdgFolders Folders = TXdgFolders::FromEnvironment();
    TDesktopTools* Tools = nullptr;  // nullptr: the real tools
};

struct TDesktopIntegrationReport {
    QStringList Written;   // files created or replaced
    QStringList Removed;   // files deleted (uninstall)
    QStringList ToolsRun;  // "update-mime-database", "update-desktop-database"
    QStringList Errors;    // in the program's words
    bool Ok() const { return Errors.isEmpty(); }
};

// The start-up step: writes or refreshes every file, adds or refreshes our Thunar action, then
// updates the databases whose files changed (or whose cache is missing or older).
TDesktopIntegrationReport InstallDesktopIntegration(const TDesktopIntegrationSetup& setup);
// The uninstall step: removes exactly our files and our Thunar action, then updates the databases.
TDesktopIntegrationReport UninstallDesktopIntegration(const TDesktopIntegrationSetup& setup);

// The argument a file-manager script hands over for a folder's background is the folder's URI: a
// "file://" URI becomes its local path; any other text is returned as it is.
QString LocalPathOfArgument(const QString& argument);

// The desktop entry and the MIME package a system package installed, the first of each found in the
// data folders; empty where there is none.
struct TSystemFiles {
    QString DesktopEntry;
    QString MimePackage;
};
TSystemFiles FindSystemFiles(const TXdgFolders& folders);

// ---- What is written, for tests and for the curious.

// The program's name on the desktop: a system package's desktop entry, MIME package, icon and
// software-centre entry are named after it.
inline constexpr const char* kApplicationId = "io.github.tarnwick.CorvidSeek";
inline constexpr const char* kOwnMark = "Written by Corvid Seek";
inline constexpr const char* kSavedSearchMimeType = "application/x-corvid-seek-search";
inline constexpr const char* kSavedDuplicatesMimeType = "application/x-corvid-seek-duplicates";
inline constexpr const char* kFolderActionName = "Search Files   CS";
inline constexpr const char* kBackgroundActionName = "Search Files  CS";
inline constexpr const char* kThunarActionId = "corvid-seek-search-files";

// The full paths of the files we own (Thunar's shared uca.xml is not one of them).
QStringList IntegrationFilePaths(const TXdgFolders& folders);
// Where the launcher goes that the application entry starts when the program's path holds "%" (GLib
// cannot load an entry naming such a path), and what it holds: it runs the program with its arguments.
QString LauncherPath(const TXdgFolders& folders);
QByteArray LauncherScript(const QString& programPath);

// Who the desktop entry and the MIME package are for: the user (written at each start, marked as ours,
// with the theme's search icon) or a system package (made by the build, with the program's own icon).
enum class TEntryOwner { User, System };
QByteArray MimePackageXml(TEntryOwner owner = TEntryOwner::User);
QByteArray ApplicationEntry(const QString& programPath, TEntryOwner owner = TEntryOwner::User);
QByteArray DolphinServiceMenu(const QString& programPath);
QByteArray NemoFolderAction(const QString& programPath);
QByteArray NemoBackgroundAction(const QString& programPath);
// The file-manager script; `variablePrefix` is "NAUTILUS" or "CAJA".
QByteArray FileManagerScript(const QString& programPath, const QString& variablePrefix);
// The systemd user unit that runs `corvid-seek index --watch`: written, never enabled by us.
QByteArray IndexServiceUnit(const QString& programPath);
// Our <action> element for Thunar's uca.xml (without a line end).
QByteArray ThunarAction(const QString& programPath, const QByteArray& lineEnd = "\n");

// Thunar's uca.xml with our action put in (or replaced where it is), or taken out; every other byte
// stays. False, with the file untouched, when it is not a well-formed uca.xml.
struct TUcaEdit {
    bool Ok = false;
    QByteArray Bytes;
    QString Error;
};
TUcaEdit UcaWithOurAction(const QByteArray& uca, const QString& programPath);
TUcaEdit UcaWithoutOurAction(const QByteArray& uca);

// Quoting for the three command-line languages the files speak.
// An Exec argument of a desktop entry, quoted by its rules and escaped as a string value.
QString DesktopExecArgument(const QString& argument);
// A word of a systemd unit's command line.
QString SystemdExecArgument(const QString& argument);
// A POSIX shell word in single quotes.
QString ShellQuoted(const QString& text);

}  // namespace corvid

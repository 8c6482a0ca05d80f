/*
 * Opens a registry key in Wine's regedit by storing its path as the editor's LastKey and then
 * starting the editor. JumpToKey drives the sequence: find wine, check the prefix, build the
 * environment, wait for `reg add` to end, and only then start regedit detached. A step that fails
 * ends the jump with its own error and message. Both Wine runs get the same environment, so the
 * value is written in the prefix the editor reads.
 */
#include "registry/registry_editor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace corvid {
namespace {

// Case is ignored and both spellings count: "en_US.UTF-8" and "de_DE.utf8" pass, while "C",
// "de_DE.ISO-8859-1" and an empty text do not.
bool NamesUtf8(const QString& locale) {
    QString l = locale.toLower();
    return l.contains(QLatin1String("utf-8")) || l.contains(QLatin1String("utf8"));
}

}  // namespace

QString TQProcessLauncher::FindProgram(const QString& name) const {
    return QStandardPaths::findExecutable(name);
}

TProcessOutcome TQProcessLauncher::Run(const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& environment, int timeoutMs) {
    TProcessOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // With all three streams on the null device the child cannot wait for typed input, and no pipe
    // has to be drained while we wait.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        outcome.Error = process.errorString();
        return outcome;
    }
    outcome.Started = true;
    if (!process.waitForFinished(timeoutMs)) {
        // The text is taken before the kill, which would itself change the process's error.
        outcome.Error = process.errorString();
        process.kill();
        process.waitForFinished(2000);
        return outcome;
    }
    // A crash counts as not finished. The exit code means something only after a normal exit, so
    // callers check Finished first.
    outcome.Finished = process.exitStatus() == QProcess::NormalExit;
    outcome.ExitCode = process.exitCode();
    if (!outcome.Finished) outcome.Error = process.errorString();
    return outcome;
}

bool TQProcessLauncher::StartDetached(const QString& program, const QStringList& arguments,
                                      const QProcessEnvironment& environment, QString& error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The detached child is not tied to this QProcess, so the local object may go away while the
    // program runs on.
    if (process.startDetached()) return true;
    error = process.errorString();
    return false;
}

QProcessEnvironment WineEnvironment(const QString& prefix, const QProcessEnvironment& base) {
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // The character set is what LC_ALL, else LC_CTYPE, else LANG names. Only that is changed, so
    // the editor keeps the user's language.
    const QString all = env.value(QStringLiteral("LC_ALL"));
    const QString ctype = env.value(QStringLiteral("LC_CTYPE"));
    const QString lang = env.value(QStringLiteral("LANG"));
    const QString effective = !all.isEmpty() ? all : !ctype.isEmpty() ? ctype : lang;
    if (!NamesUtf8(effective)) {
        // LC_ALL overrides the other two, so when set it has to be replaced itself. Otherwise
        // LC_CTYPE is enough: with only LANG=de_DE.ISO-8859-1, LC_CTYPE becomes C.UTF-8 and LANG
        // stays.
        if (!all.isEmpty()) {
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        } else {
            env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
        }
    }
    return env;
}

// The path is one list element, so spaces in it need no quoting. /f overwrites an existing LastKey
// without a question, which nobody could answer with standard input on the null device.
QStringList LastKeyArguments(const QString& keyPath) {
    return {QStringLiteral("reg"),    QStringLiteral("add"),     QString::fromLatin1(kRegeditKey),
            QStringLiteral("/v"),     QStringLiteral("LastKey"), QStringLiteral("/t"),
            QStringLiteral("REG_SZ"), QStringLiteral("/d"),      keyPath,
            QStringLiteral("/f")};
}

TJumpOutcome JumpToKey(const QString& keyPath, const QString& prefix, TProcessLauncher& launcher) {
    const QString wine = launcher.FindProgram(QStringLiteral("wine"));
    if (wine.isEmpty()) {
        return {TJumpError::NoWine,
                QStringLiteral("Wine is not installed, so there is no Registry Editor to open the key in.\n\n"
                               "Install Wine (on Debian or Ubuntu: sudo apt install wine) and try again.")};
    }
    // Wine would make a new prefix where there is none; the key could not be in it anyway.
    if (prefix.isEmpty() || !QFileInfo(prefix).isDir()) {
        return {
            TJumpError::NoPrefix,
            QStringLiteral("There is no Wine prefix at %1, so there is no registry to open.").arg(prefix)};
    }
    const QProcessEnvironment env = WineEnvironment(prefix);
    TProcessOutcome set = launcher.Run(wine, LastKeyArguments(keyPath), env, kRegAddTimeoutMs);
    // regedit reads LastKey as it starts, so a failed write ends the jump here rather than opening
    // the editor at some other key.
    if (!set.Started || !set.Finished || set.ExitCode != 0) {
        QString why = !set.Started ? QStringLiteral("Wine could not be started (%1).").arg(set.Error)
                      : !set.Finished
                          ? QStringLiteral("Wine did not finish in time.")
                          : QStringLiteral("Wine's reg command failed (exit status %1).").arg(set.ExitCode);
        return {TJumpError::LastKeyNotSet,
                QStringLiteral("The Registry Editor could not be told which key to show. %1").arg(why)};
    }
    QString error;
    if (!launcher.StartDetached(wine, {QStringLiteral("regedit")}, env, error)) {
        return {TJumpError::EditorNotStarted,
                QStringLiteral("The Registry Editor could not be started: %1").arg(error)};
    }
    return {};
}

}  // namespace corvid

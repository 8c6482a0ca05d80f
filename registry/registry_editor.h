#pragma once
// Opening a key in Wine's Registry Editor. Wine's regedit takes no key on its command line, but at
// start it selects the key stored in HKCU\Software\Microsoft\Windows\CurrentVersion\Applets\Regedit,
// value "LastKey" (the deepest existing key of that path). So the key path is written there with
// `wine reg add`, and `wine regedit` is started, both in the prefix searched.
//
// Programs are started with argument lists, never through a shell: a key path is data.
// JumpToKey blocks while `reg add` runs (some seconds when Wine has to start); call it from any
// thread, the launcher holds no state.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvid {

struct TProcessOutcome {
    bool Started = false;
    bool Finished = false;  // ended by itself within the time allowed
    int ExitCode = -1;
    QString Error;
};

// Starts programs; tests replace it to see the exact argument lists.
class TProcessLauncher {
  public:
    virtual ~TProcessLauncher() = default;
    // The full path of a program found on PATH, or empty.
    virtual QString FindProgram(const QString& name) const = 0;
    // Runs a program to its end, at most `timeoutMs` (then it is killed).
    virtual TProcessOutcome Run(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment, int timeoutMs) = 0;
    // Starts a program that goes on by itself; false with `error` when it could not be started.
    virtual bool StartDetached(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment, QString& error) = 0;
};

// The launcher on QProcess.
class TQProcessLauncher final : public TProcessLauncher {
  public:
    QString FindProgram(const QString& name) const override;
    TProcessOutcome Run(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment, int timeoutMs) override;
    bool StartDetached(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, QString& error) override;
};

enum class TJumpError { None, NoWine, NoPrefix, LastKeyNotSet, EditorNotStarted };

struct TJumpOutcome {
    TJumpError Error = TJumpError::None;
    // What the message box titled "Corvid" says when Error is not None.
    QString Message;
};

inline constexpr const char* kRegeditKey =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";
inline constexpr int kRegAddTimeoutMs = 60000;

// The environment Wine runs in: WINEPREFIX, WINEDEBUG=-all, and a UTF-8 character set so a key
// path with letters beyond ASCII reaches Wine intact.
QProcessEnvironment WineEnvironment(
    const QString& prefix, const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment());

// The argument list of `wine reg add` that stores `keyPath` as regedit's last key.
QStringList LastKeyArguments(const QString& keyPath);

// Shows `keyPath` (a full path beginning with a hive's name) in the Registry Editor of `prefix`.
TJumpOutcome JumpToKey(const QString& keyPath, const QString& prefix, TProcessLauncher& launcher);

// There is no 32-bit emulation to step out of on Linux: Wine's regedit shows the whole registry.
inline bool RunningOnWow64() {
    return false;
}

}  // namespace corvid

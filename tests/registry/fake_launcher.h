#pragma once
// A process launcher for tests: no Wine is started.

#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <mutex>
#include <vector>

#include "registry/registry_editor.h"

namespace corvid::test {

// Records every program it is asked to start and answers as scripted.
class FakeLauncher : public TProcessLauncher {
  public:
    struct Call {
        QString Program;
        QStringList Arguments;
        QProcessEnvironment Environment;
        bool Detached;
    };
    QString Wine = QStringLiteral("/usr/bin/wine");
    TProcessOutcome RegAdd{.Started = true, .Finished = true, .ExitCode = 0, .Error = {}};
    bool DetachedStarts = true;
    std::vector<Call> Calls;  // guarded by Mutex: a page starts Wine from a thread of its own
    mutable std::mutex Mutex;

    // The calls once `count` programs were started (a page starts them from a thread of its own);
    // fewer when they have not come within five seconds.
    std::vector<Call> CallsOnceStarted(std::size_t count) {
        // A short list is the caller's failure to report: it compares the calls it expected.
        (void)QTest::qWaitFor(
            [&] {
                std::lock_guard lock(Mutex);
                return Calls.size() >= count;
            },
            5000);
        std::lock_guard lock(Mutex);
        return Calls;
    }

    QString FindProgram(const QString& name) const override { return name == "wine" ? Wine : QString(); }
    TProcessOutcome Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                        int) override {
        std::lock_guard lock(Mutex);
        Calls.push_back({program, arguments, env, false});
        return RegAdd;
    }
    bool StartDetached(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                       QString& error) override {
        std::lock_guard lock(Mutex);
        Calls.push_back({program, arguments, env, true});
        if (!DetachedStarts) error = QStringLiteral("No such file or directory");
        return DetachedStarts;
    }
};

}  // namespace corvid::test

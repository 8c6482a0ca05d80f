/*
 * Opens one registry key at a time on a worker thread and brings the outcome back to the owner's
 * side. Open picks the route by the kind of source: a Wine prefix goes to JumpToKey, and the rest
 * go to OpenOffline, which loads the registry and reads a view of the key. Either way the worker
 * posts a TOpened to the queue, and the posted function shows the view or the message and lets the
 * next opening in.
 */
#include "ui/registry_pages/registry_editor_opener.h"

#include <optional>

#include "platform/desktop/dialogs.h"
#include "platform/owner_queue.h"
#include "registry/key_view.h"
#include "registry/registry_choice.h"
#include "registry/registry_editor.h"
#include "registry/search_request.h"
#include "ui/registry_pages/key_view_dialog.h"

namespace corvid {
namespace {

// What an opening ends with: a key to view, or a message (none when Wine's editor came up).
struct TOpened {
    std::optional<TKeyView> View;
    QString Message;
};

// A failed load and a failed read both end as a Message, so a View is set only when both steps
// worked.
TOpened OpenOffline(const QString& keyPath, const TRegSource& source, TRegSourceLoader& loader) {
    const TRegSourceLoad load = loader.Load(source);
    if (!load.Registry) return {.Message = QString::fromStdString(load.Error)};
    TKeyViewRead read = ReadKeyView(*load.Registry, RegSourceText(source), keyPath.toStdString());
    if (!read.View) return {.Message = QString::fromStdString(read.Error)};
    return {.View = std::move(read.View)};
}

}  // namespace

TRegistryEditorOpener::TRegistryEditorOpener(Dialogs& dialogs, TOwnerQueue& queue, TKeyOpenerParts parts)
    : m_dialogs(dialogs),
      m_queue(queue),
      m_parts(std::move(parts)),
      m_alive(std::make_shared<TRegistryEditorOpener*>(this)) {
    if (!m_parts.Launcher) m_parts.Launcher = std::make_shared<TQProcessLauncher>();
    if (!m_parts.Loader) m_parts.Loader = std::make_shared<TRegSourceLoader>();
    if (!m_parts.Viewer) m_parts.Viewer = std::make_shared<TQtKeyViewShower>();
    if (!m_parts.Source) m_parts.Source = ChosenRegistrySource;
}

// Clearing the shared pointer first makes a result still waiting in the queue return without
// touching this object. The join must follow, as destroying a joinable std::thread ends the
// program.
TRegistryEditorOpener::~TRegistryEditorOpener() {
    *m_alive = nullptr;
    if (m_worker.joinable()) m_worker.join();
}

void TRegistryEditorOpener::Open(const QString& keyPath) {
    if (keyPath.isEmpty() || m_opening.exchange(true)) return;
    // The last worker has already posted its result by now, but its thread must still be joined
    // before m_worker can take a new one.
    if (m_worker.joinable()) m_worker.join();
    std::weak_ptr<TRegistryEditorOpener*> alive = m_alive;
    TOwnerQueue* queue = &m_queue;
    m_worker = std::thread([launcher = m_parts.Launcher, loader = m_parts.Loader, keyPath,
                            source = m_parts.Source(), alive, queue] {
        TOpened opened;
        if (source.Kind == TRegSourceKind::WinePrefix)
            opened.Message = JumpToKey(keyPath, QString::fromStdString(source.Path), *launcher).Message;
        else
            opened = OpenOffline(keyPath, source, *loader);
        queue->Post([alive, opened = std::move(opened)] {
            auto a = alive.lock();
            if (!a || !*a) return;
            TRegistryEditorOpener& opener = **a;
            opener.m_opening = false;
            if (opened.View)
                opener.m_parts.Viewer->Show(*opened.View);
            else if (!opened.Message.isEmpty())
                opener.m_dialogs.Message(QLatin1String(kRegMessageTitle), opened.Message,
                                         TMessageIcon::Information);
        });
    });
}

}  // namespace corvid

#include "ui/registry_pages/registry_editor_opener.h"

#include "platform/desktop/dialogs.h"
#include "platform/owner_queue.h"
#include "registry/registry_editor.h"
#include "registry/search_request.h"
#include "registry/wine_prefix.h"

namespace corvid {

TRegistryEditorOpener::TRegistryEditorOpener(Dialogs& dialogs, TOwnerQueue& queue,
                                             std::shared_ptr<TProcessLauncher> launcher)
    : m_dialogs(dialogs),
      m_queue(queue),
      m_launcher(launcher ? std::move(launcher) : std::make_shared<TQProcessLauncher>()),
      m_alive(std::make_shared<TRegistryEditorOpener*>(this)) {}

TRegistryEditorOpener::~TRegistryEditorOpener() {
    *m_alive = nullptr;
    if (m_worker.joinable()) m_worker.join();
}

void TRegistryEditorOpener::Open(const QString& keyPath) {
    if (keyPath.isEmpty() || m_opening.exchange(true)) return;
    if (m_worker.joinable()) m_worker.join();
    std::weak_ptr<TRegistryEditorOpener*> alive = m_alive;
    TOwnerQueue* queue = &m_queue;
    m_worker = std::thread([launcher = m_launcher, keyPath, prefix = WinePrefix(), alive, queue] {
        const TJumpOutcome outcome = JumpToKey(keyPath, prefix, *launcher);
        queue->Post([alive, outcome] {
            auto a = alive.lock();
            if (!a || !*a) return;
            TRegistryEditorOpener& opener = **a;
            opener.m_opening = false;
            if (outcome.Error != TJumpError::None)
                opener.m_dialogs.Message(QLatin1String(kRegMessageTitle), outcome.Message,
                                         TMessageIcon::Information);
        });
    });
}

}  // namespace corvid

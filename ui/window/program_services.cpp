/*
 * Makes the window's services once and lends them out. One registry loader serves the opener, the
 * key lookup and the window, and the index loads nothing until StartIndex.
 */
#include "ui/window/program_services.h"

#include <QDir>

#include "index/index_file.h"
#include "registry/registry_choice.h"
#include "shell/user_data_setup.h"

namespace corvid {

// Members are initialised in the header's order, whatever this list says: the queue and loader
// must stay declared above the opener and key lookup.
TProgramServices::TProgramServices(Dialogs& dialogs, TFileOperations& files, const QString& dataFolder)
    : m_dialogs(dialogs),
      m_files(files),
      m_dataFolder(dataFolder),
      m_registries(std::make_shared<TRegSourceLoader>()),
      m_opener(dialogs, m_queue, {.Loader = m_registries}),
      m_keyLookup(ChosenRegistrySource, m_registries) {
    PrepareUserData(m_dataFolder, m_dialogs, m_history);
}

TWindowServices TProgramServices::Window(TNotificationArea* notices) {
    return {.UserDialogs = m_dialogs,
            .Files = m_files,
            .History = m_history,
            .Opener = m_opener,
            .KeyLookup = m_keyLookup,
            .BookmarkForms = m_bookmarkForms,
            .DataFolder = m_dataFolder,
            .Notices = notices,
            .Index = &m_index,
            .Registries = m_registries};
}

void TProgramServices::StartIndex() {
    QString home = QDir::homePath();
    // "/home/ann" becomes "/home/ann/", while a home of "/" stays single.
    if (!home.endsWith(QLatin1Char('/'))) home += QLatin1Char('/');
    m_index.Start({.File = DefaultIndexFile(), .DefaultRoots = {home.toStdString()}});
}

}  // namespace corvid

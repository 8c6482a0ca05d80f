#include "ui/window/program_services.h"

#include "registry/wine_prefix.h"
#include "shell/user_data_setup.h"

namespace corvid {

TProgramServices::TProgramServices(Dialogs& dialogs, TFileOperations& files, const QString& dataFolder)
    : m_dialogs(dialogs),
      m_files(files),
      m_dataFolder(dataFolder),
      m_opener(dialogs, m_queue),
      m_keyLookup([] { return WinePrefix().toStdString(); }) {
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
            .Notices = notices};
}

}  // namespace corvid

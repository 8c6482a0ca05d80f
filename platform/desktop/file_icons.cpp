#include "platform/desktop/file_icons.h"

#include <QMimeDatabase>

namespace corvid {

TFileTypes::TFileTypes() = default;
TFileTypes::~TFileTypes() = default;

const TFileType& TFileTypes::ForPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    QMimeDatabase database;
    if (dot <= slash || dot == path.size() - 1) {
        // No extension to key a cache on; the whole-name match is a cheap pattern lookup.
        return ForMimeType(database.mimeTypeForFile(path.mid(slash + 1), QMimeDatabase::MatchExtension));
    }
    const QString extension = path.mid(dot + 1).toLower();
    if (const TFileType* known = m_byExtension.value(extension)) return *known;
    // The extension alone decides, so that "x.tar.gz" seen first cannot stand for every ".gz".
    const TFileType& type = ForMimeType(
        database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension));
    m_byExtension.insert(extension, &type);
    return type;
}

const TFileType& TFileTypes::ForMimeType(const QMimeType& mime) {
    std::shared_ptr<const TFileType>& slot = m_byMimeName[mime.name()];
    if (!slot) {
        auto type = std::make_shared<TFileType>();
        type->MimeName = mime.name();
        type->Name = mime.comment().isEmpty() ? mime.name() : mime.comment();
        // QFileIconProvider would give one generic icon for everything on most desktops.
        type->Icon = QIcon::fromTheme(
            mime.iconName(),
            QIcon::fromTheme(mime.genericIconName(), QIcon::fromTheme(QStringLiteral("text-x-generic"))));
        slot = std::move(type);
    }
    return *slot;
}

const QIcon& TFileTypes::FolderIcon() {
    if (!m_folderIconLoaded) {
        m_folderIcon = QIcon::fromTheme(QStringLiteral("folder"));
        m_folderIconLoaded = true;
    }
    return m_folderIcon;
}

}  // namespace corvid

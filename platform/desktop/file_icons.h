#pragma once
// Type names and icons of the result rows, from the shared MIME database and the desktop's icon
// theme. Both are looked up once per extension: a list of 200,000 rows costs a hash lookup per row.

#include <QHash>
#include <QIcon>
#include <QMimeType>
#include <QString>
#include <memory>

namespace corvid {

struct TFileType {
    QString MimeName;  // "text/plain"
    QString Name;      // the type's description, "plain text document"
    QIcon Icon;        // null when the theme has no icon for the type or its fallbacks
};

// Not thread-safe, and QIcon belongs to the GUI thread: create and use a TFileTypes on the GUI thread
// only.
class TFileTypes {
  public:
    TFileTypes();
    ~TFileTypes();
    TFileTypes(const TFileTypes&) = delete;
    TFileTypes& operator=(const TFileTypes&) = delete;

    // The type of a file by its name alone (the file is not read): the name's extension after the last
    // dot, letter case ignored, decides; a name without one is matched by the database's whole-name
    // patterns ("Makefile"). An unknown extension gives the database's generic type. Folders are the
    // caller's: their type text and icon (FolderIcon) are fixed. The reference stays valid for the
    // object's lifetime.
    const TFileType& ForPath(const QString& path);
    // The folder icon of the theme.
    const QIcon& FolderIcon();

  private:
    const TFileType& ForMimeType(const QMimeType& mime);

    QHash<QString, const TFileType*> m_byExtension;
    QHash<QString, std::shared_ptr<const TFileType>> m_byMimeName;
    QIcon m_folderIcon;
    bool m_folderIconLoaded = false;
};

}  // namespace corvid

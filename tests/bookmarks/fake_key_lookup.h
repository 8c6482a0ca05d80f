#pragma once
// A registry for the key check's tests: keys given by full path ("HKEY_CURRENT_USER\Software\Wine"),
// their parents existing too; names match ignoring letter case when opened, as the registry does.
// Keys can be made unreadable, and every question asked is recorded.

#include <QSet>
#include <QString>
#include <QStringList>

#include "bookmarks/key_lookup.h"

namespace corvid::test {

class FakeKeyLookup : public TKeyLookup {
  public:
    FakeKeyLookup(std::initializer_list<const char*> keys) {
        for (const char* key : keys) Add(QString::fromUtf8(key));
    }

    // The key exists, but only a probe of its permissions finds it.
    void MakeUnreadable(const QString& path) { m_unreadable.insert(path.toLower()); }
    // The key cannot be opened at all, yet its parent lists it.
    void MakeUnopenable(const QString& path) { m_unopenable.insert(path.toLower()); }

    bool OpenForReading(const QString& root, const QString& subkey) override {
        asked << "open " + Full(root, subkey);
        const QString key = Full(root, subkey).toLower();
        return m_keys.contains(key) && !m_unreadable.contains(key) && !m_unopenable.contains(key);
    }
    bool ExistsWithoutReadAccess(const QString& root, const QString& subkey) override {
        asked << "probe " + Full(root, subkey);
        return m_unreadable.contains(Full(root, subkey).toLower());
    }
    QStringList SubkeyNames(const QString& root, const QString& parent) override {
        const QString full = Full(root, parent);
        asked << "list " + full;
        QStringList names;
        for (const QString& key : m_spelled) {
            const qsizetype slash = key.lastIndexOf(QLatin1Char('\\'));
            if (slash > 0 && key.left(slash).compare(full, Qt::CaseInsensitive) == 0)
                names << key.mid(slash + 1);
        }
        return names;
    }

    QStringList asked;

  private:
    static QString Full(const QString& root, const QString& subkey) {
        return subkey.isEmpty() ? root : root + QLatin1Char('\\') + subkey;
    }
    void Add(const QString& path) {
        QString prefix;
        for (const QString& part : path.split(QLatin1Char('\\'))) {
            prefix = prefix.isEmpty() ? part : prefix + QLatin1Char('\\') + part;
            if (!m_keys.contains(prefix.toLower())) {
                m_keys.insert(prefix.toLower());
                m_spelled << prefix;
            }
        }
    }

    QSet<QString> m_keys;
    QStringList m_spelled;
    QSet<QString> m_unreadable;
    QSet<QString> m_unopenable;
};

}  // namespace corvid::test

#pragma once
// The file-name history shared by the two file-search pages: at most 20 names, newest first, kept
// as one string value ("name>name>...>") in QSettings("Tarnwick", "rookery"), group "ffhistory",
// key "ff". The run's copy is read once at start-up; recording changes only the stored value.

#include <QString>
#include <QStringList>

namespace corvid {

class Dialogs;

class TSearchHistory {
  public:
    static constexpr int kMaxEntries = 20;

    // Makes sure the value exists (an empty string when missing).
    void EnsureStored();
    // Reads the value, keeps it as the run's copy and returns the entries.
    QStringList Load();
    const QStringList& Entries() const { return m_entries; }
    // Records the name of a search being started. False, after telling the user "Failed to set data
    // for 'ff'", when the value cannot be written: the search must not start then.
    bool Record(const QString& text, Dialogs& dialogs);

    // The number of ">" in a text.
    static int CountSeparators(const QString& text);
    // The entries of a stored value (quotes protect a ">", blanks and line breaks at the start of an
    // entry are skipped, empty entries left out).
    static QStringList SplitEntries(const QString& value);

  private:
    QStringList m_entries;
};

}  // namespace corvid

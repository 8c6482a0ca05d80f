#pragma once
// Where a search's worker leaves its rows and the folder it is in, for the window's thread to take
// in batches: the walk never waits for the window, and rows keep their walk order.

#include <QString>
#include <functional>
#include <mutex>
#include <utility>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "results/result_row.h"

namespace corvid {

class TRowInbox {
  public:
    struct TTaken {
        TResultRows Rows;
        QString Folder;   // the last folder counted
        int Folders = 0;  // folders entered so far
    };

    // Worker side.
    void Push(TResultRow row) {
        std::lock_guard lock(m_mutex);
        m_rows.push_back(std::move(row));
    }
    void EnterFolder(const std::string& folder, bool counted) {
        std::lock_guard lock(m_mutex);
        ++m_folders;
        if (counted) m_folder = QString::fromStdString(folder);
    }

    // Window side.
    TTaken Take() {
        std::lock_guard lock(m_mutex);
        TTaken taken{std::move(m_rows), m_folder, m_folders};
        m_rows.clear();
        return taken;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_rows.clear();
        m_folder.clear();
        m_folders = 0;
    }

  private:
    std::mutex m_mutex;
    TResultRows m_rows;
    QString m_folder;
    int m_folders = 0;
};

// The walking side of a page's search: each folder goes through `visits` (counted once, skipped
// when met again and `ignoreJunctions` says so) and into the inbox; each match becomes a row there.
// `ignoreJunctions` is read at every folder, so the page may set it before each start.
void CollectInto(TFindFile& engine, TFolderVisits& visits, TRowInbox& inbox, const bool& ignoreJunctions,
                 std::function<TResultRow(const TFileDetails&)> makeRow);

}  // namespace corvid

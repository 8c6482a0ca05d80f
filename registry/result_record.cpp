/*
 * Packs a search hit into one text record, cuts records back into columns, and writes rows out as
 * a text file. SaveLine goes through SplitRecord to drop the separators, SaveLines gathers such
 * lines list by list, and WriteSaveFile puts finished lines on disk through a temporary file.
 */
#include "registry/result_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvid {

std::string MakeRecord(std::string_view timeText, std::string_view keyPath,
                       std::optional<std::string_view> extra) {
    std::string record;
    record.reserve(timeText.size() + keyPath.size() + 2 + (extra ? extra->size() + 4 : 0));
    record += timeText;
    record += kRecordTimeSeparator;
    record += keyPath;
    if (extra) {
        record += kRecordExtraSeparator;
        record += *extra;
    }
    return record;
}

// The columns are views into `record`, which must outlive them. "T@@HKCU\A####v" gives T, HKCU\A
// and v. With no "####", find returns npos, so Key Name runs to the end and Extra stays empty.
TRecordColumns SplitRecord(std::string_view record) {
    TRecordColumns c;
    std::size_t at = record.find(kRecordTimeSeparator);
    if (at == std::string_view::npos) {
        c.Time = record;
    } else {
        c.Time = record.substr(0, at);
        std::string_view rest = record.substr(at + kRecordTimeSeparator.size());
        c.KeyName = rest.substr(0, rest.find(kRecordExtraSeparator));
    }
    std::size_t extra = record.find(kRecordExtraSeparator);
    if (extra != std::string_view::npos) c.Extra = record.substr(extra + kRecordExtraSeparator.size());
    return c;
}

std::string SaveLine(std::string_view record) {
    TRecordColumns c = SplitRecord(record);
    std::string line;
    line.reserve(record.size());
    line += c.Time;
    line += c.KeyName;
    line += c.Extra;
    return line;
}

std::vector<std::string> SaveLines(const std::vector<const std::vector<std::string>*>& lists) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>* list : lists) {
        if (!list) continue;
        for (const std::string& record : *list) lines.push_back(SaveLine(record));
    }
    return lines;
}

bool WriteSaveFile(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    std::string temp = path + ".corvid-tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "Cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string buffer;
    // write may take less than offered, so the loop goes on from `done`: if 1000 of 3000 bytes
    // were taken, the next call offers 2000. An interrupted call is repeated.
    auto flush = [&]() {
        std::size_t done = 0;
        while (done < buffer.size()) {
            ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        buffer.clear();
        return true;
    };
    bool ok = true;
    for (const std::string& line : lines) {
        buffer += line;
        buffer += "\r\n";
        // Lines gather to about 1 MiB per flush, which keeps system calls few and the buffer
        // small.
        if (buffer.size() >= (1u << 20) && !(ok = flush())) break;
    }
    if (ok) ok = flush();
    // errno is kept at once, since close and unlink may overwrite it before the message is built.
    // close can itself report a write error, so the rename waits for it.
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = "Cannot write " + path + ": " + std::strerror(savedErrno);
    }
    return ok;
}

}  // namespace corvid

#pragma once
// Counts how a file is changed while the watch lives: a new file renamed onto its name
// (a whole-file replacement) or the file itself written in place. A crash-safe writer
// renames exactly once per write and never writes in place.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace vistrel::testing {

class FileReplacementWatch {
public:
    explicit FileReplacementWatch(const QString& path) : name_(QFile::encodeName(QFileInfo(path).fileName())) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 &&
            ::inotify_add_watch(fd_, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileReplacementWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileReplacementWatch(const FileReplacementWatch&) = delete;
    FileReplacementWatch& operator=(const FileReplacementWatch&) = delete;

    bool IsValid() const { return fd_ >= 0; }
    // Renames onto the file's name so far.
    int RenamedOnto() {
        Collect();
        return renamedOnto_;
    }
    // Writes into the file itself so far (closes after writing).
    int WrittenInPlace() {
        Collect();
        return writtenInPlace_;
    }

private:
    void Collect() {
        if (fd_ < 0) return;
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && QByteArray(event->name) == name_) {
                    renamedOnto_ += (event->mask & IN_MOVED_TO) != 0;
                    writtenInPlace_ += (event->mask & IN_CLOSE_WRITE) != 0;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    QByteArray name_;
    int fd_ = -1;
    int renamedOnto_ = 0;
    int writtenInPlace_ = 0;
};

}  // namespace vistrel::testing

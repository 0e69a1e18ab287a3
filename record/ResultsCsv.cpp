#include "ResultsCsv.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "LocalFileName.h"
#include "WriteTarget.h"

namespace vistrel {

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The exclusive lock, waited for at most kLockWaitMs (a writer holds it for one write);
// the reason when it was not had.
QString Lock(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return SystemReason(errno);
        if (std::chrono::steady_clock::now() > deadline)
            return QStringLiteral("Another program has kept it locked for %1 seconds.").arg(kLockWaitMs / 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

bool ReadAt(int fd, char* into, std::size_t count, off_t at) {
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, count, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n, count -= std::size_t(n), at += n;
    }
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* from = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, from, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        from += n, left -= std::size_t(n);
    }
    return true;
}

// The end of what was written: the file's size less the zero bytes at its end, which a
// crash leaves when the file's new size reached the disk before its data.
bool ContentEnd(int fd, off_t size, off_t& end) {
    char block[4096];
    end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - off_t(sizeof block));
        if (!ReadAt(fd, block, std::size_t(end - start), start)) return false;
        off_t i = end - start;
        while (i > 0 && block[i - 1] == '\0') --i;
        if (i > 0) {
            end = start + i;
            return true;
        }
        end = start;
    }
    return true;
}

// Whether the first `end` bytes stop inside a quoted field: whole rows hold their quotes
// in pairs, so an odd count means a quoted field was cut.
bool EndsInsideQuotes(int fd, off_t end, bool& inside) {
    char block[65536];
    inside = false;
    for (off_t at = 0; at < end;) {
        const std::size_t count = std::size_t(std::min<off_t>(sizeof block, end - at));
        if (!ReadAt(fd, block, count, at)) return false;
        inside ^= (std::count(block, block + count, '"') % 2) != 0;
        at += off_t(count);
    }
    return true;
}

}  // namespace

CsvAppend AppendCsvRow(const QString& path, const QByteArray& header, const QByteArray& row) {
    CsvAppend result;
    const auto cannot = [&](const QString& reason) {
        result.error = QStringLiteral("Cannot write \"%1\". %2").arg(path, reason);
        return result;
    };
    const WriteTarget target = CheckWriteTarget(EncodeFileName(path));
    if (!target.Allowed()) return cannot(target.refusal);
    // The target is resolved already: no link is followed, and a named pipe put in its
    // place meanwhile never makes the open wait.
    const Descriptor file(
        ::open(target.file.constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.Get() < 0) return cannot(SystemReason(errno));
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return cannot(SystemReason(errno));
    if (!S_ISREG(info.st_mode)) return cannot(QStringLiteral("It is not a regular file."));
    if (const QString locked = Lock(file.Get()); !locked.isEmpty()) return cannot(locked);

    // Under the lock the size is final: another station may have added rows meanwhile.
    if (::fstat(file.Get(), &info) != 0) return cannot(SystemReason(errno));
    off_t end = 0;
    if (!ContentEnd(file.Get(), info.st_size, end)) return cannot(SystemReason(errno));
    QByteArray mend;
    char last = '\n';
    if (end > 0 && !ReadAt(file.Get(), &last, 1, end - 1)) return cannot(SystemReason(errno));
    if (last != '\n') {
        bool inside = false;
        if (!EndsInsideQuotes(file.Get(), end, inside)) return cannot(SystemReason(errno));
        if (inside) mend += '"';
        mend += (last == '\r' && !inside) ? "\n" : "\r\n";
    }
    if (end < info.st_size && ::ftruncate(file.Get(), end) != 0) return cannot(SystemReason(errno));
    if (!mend.isEmpty() || end < info.st_size)
        result.repair = QStringLiteral("\"%1\" ended in a row cut short by a save that did not finish. That row was "
                                       "closed and kept as it was; the new row follows on a line of its own.")
                            .arg(path);

    const QByteArray added = mend + (end == 0 ? header : QByteArray()) + row;
    if (!WriteAll(file.Get(), added) || ::fdatasync(file.Get()) != 0) {
        const int error = errno;
        // Nobody else writes while the lock is held: what this write left goes again.
        [[maybe_unused]] const int undone = ::ftruncate(file.Get(), end);
        return cannot(SystemReason(error));
    }
    return result;
}

}  // namespace vistrel

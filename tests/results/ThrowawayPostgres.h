#pragma once
// A PostgreSQL server of a test's own, in a temporary folder, reached through a Unix
// socket there. The server refuses to run as root, and tests run as root: it runs as the
// `postgres` user inside a private mount namespace whose /dev/null is a null device the
// test made (the machine's own is not writable by other users here).

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <unistd.h>

namespace vistrel::testing {

class ThrowawayPostgres {
public:
    ThrowawayPostgres() {
        if (!dir_.isValid()) {
            error_ = "no temporary folder";
            return;
        }
        const QString bin = "/usr/lib/postgresql/15/bin";
        if (!QFile::exists(bin + "/pg_ctl")) {
            error_ = bin + "/pg_ctl is missing (scripts/install-deps.sh installs postgresql)";
            return;
        }
        QProcess::execute("chown", {"postgres", dir_.path()});
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
        const QString d = dir_.path();
        error_ = InNamespace(QString("mknod -m 666 %1/null c 1 3 && mount --bind %1/null /dev/null && "
                                     "runuser -u postgres -- %2/initdb -D %1/data -A trust -U postgres >%1/initdb.log 2>&1 && "
                                     "runuser -u postgres -- %2/pg_ctl -D %1/data -o \"-k %1 -c listen_addresses=''\" "
                                     "-w -t 60 -l %1/server.log start >/dev/null")
                                 .arg(d, bin));
        started_ = error_.isEmpty();
    }
    ~ThrowawayPostgres() {
        if (started_)
            InNamespace(QString("mount --bind %1/null /dev/null && runuser -u postgres -- "
                                "/usr/lib/postgresql/15/bin/pg_ctl -D %1/data -m immediate -w stop >/dev/null")
                            .arg(dir_.path()));
    }
    // Why the server did not start, or empty.
    QString Error() const { return error_; }
    // The socket folder: the host to connect to, as user postgres, database postgres.
    QString Host() const { return dir_.path(); }

private:
    QString InNamespace(const QString& script) {
        QProcess shell;
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start("unshare", {"-m", "--propagation", "private", "sh", "-c", script});
        if (!shell.waitForFinished(120000)) return "the server did not start within 2 minutes";
        if (shell.exitCode() != 0) {
            QFile log(dir_.filePath("server.log")), init(dir_.filePath("initdb.log"));
            log.open(QIODevice::ReadOnly);
            init.open(QIODevice::ReadOnly);
            return "the server did not start: " + QString::fromUtf8(shell.readAll() + init.readAll() + log.readAll());
        }
        return {};
    }

    QTemporaryDir dir_;
    QString error_;
    bool started_ = false;
};

}  // namespace vistrel::testing

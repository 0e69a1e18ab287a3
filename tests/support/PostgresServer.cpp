/*
 * Drives postgres-server.sh with an action and the temporary folder. Start and Stop set running_
 * from the script's result, and the destructor stops the server only while running_ is set.
 */
#include "PostgresServer.h"

#include <QProcess>

namespace vistrel::testing {

PostgresServer::PostgresServer() : dir_(QStringLiteral("/tmp/vistrel-pg-XXXXXX")) {}

PostgresServer::~PostgresServer() {
    if (running_) Stop();
}

QString PostgresServer::Run(const QString& action) {
    // An unusable folder is reported before any process is started.
    if (!dir_.isValid()) return QStringLiteral("no temporary folder: ") + dir_.errorString();
    QProcess process;
    process.start(QStringLiteral(VISTREL_POSTGRES_SERVER_SCRIPT), {action, dir_.path()});
    if (!process.waitForFinished(120000)) {
        // On timeout the script is killed and reaped, so no process outlives the call.
        process.kill();
        process.waitForFinished();
        return QStringLiteral("postgres-server.sh %1 did not finish: %2").arg(action, process.errorString());
    }
    // A crash counts as a failure just as a nonzero exit code does.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("postgres-server.sh %1 failed: %2").arg(action, QString::fromLocal8Bit(process.readAllStandardError()));
    return {};
}

QString PostgresServer::Start() {
    QString why = Run("start");
    running_ = why.isEmpty();
    return why;
}

QString PostgresServer::Stop() {
    QString why = Run("stop");
    // A failed stop leaves running_ set, so the destructor tries again.
    if (why.isEmpty()) running_ = false;
    return why;
}

QString PostgresServer::Url(const QString& database, const QString& user) const {
    return QStringLiteral("postgresql:///%1?host=%2&user=%3").arg(database, SocketFolder(), user);
}

QString PostgresServer::Sql(const QString& sql, const QString& database) const {
    QProcess psql;
    // -X skips the user's psqlrc. ON_ERROR_STOP=1 makes a failing statement end psql with a
    // nonzero exit code.
    psql.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", SocketFolder(), "-U", "postgres", "-d", database,
                        "-c", sql});
    if (!psql.waitForFinished(60000)) return "psql did not finish: " + psql.errorString();
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0)
        return "psql: " + QString::fromLocal8Bit(psql.readAllStandardError());
    return {};
}

}  // namespace vistrel::testing

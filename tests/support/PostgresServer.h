#pragma once
// A throwaway PostgreSQL server for a test: made in a temporary folder on Start, stopped
// and removed with the object (postgres-server.sh beside this file does the work; shell
// tests may call it directly). It listens only on a Unix socket in its folder; connect
// with Url() or through SocketFolder(). Stop() and Start() again keep the data, for
// tests of a database that goes away and comes back.
//
//   PostgresServer server;
//   ASSERT_EQ(server.Start(), "");                       // the reason when it cannot
//   ASSERT_EQ(server.Sql("CREATE DATABASE results"), "");
//   ... ParseDatabaseTarget(server.Url("results"), ...) or psql -h server.SocketFolder()

#include <QString>
#include <QTemporaryDir>

namespace vistrel::testing {

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server runs, else why not (the server's log included).
    QString Start();
    QString Stop();
    bool Running() const { return running_; }

    QString SocketFolder() const { return dir_.path(); }
    // postgresql:///DATABASE?host=<socket folder>&user=USER
    QString Url(const QString& database = "postgres", const QString& user = "postgres") const;
    // Runs SQL with psql as the superuser: empty, or psql's error.
    QString Sql(const QString& sql, const QString& database = "postgres") const;

private:
    QString Run(const QString& action);

    QTemporaryDir dir_;
    bool running_ = false;
};

}  // namespace vistrel::testing

#pragma once
// The two databases the tests run on, made fresh for each test: a SQLite file in a
// temporary folder, or a database "results" on a throwaway PostgreSQL server. Each can
// be taken away and given back: SQLite locked by another connection's open write
// transaction, PostgreSQL's server stopped and started.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

#include "DatabaseTarget.h"
#include "PostgresServer.h"

namespace vistrel::testing {

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

class DatabaseBackend {
public:
    // Fails the test (with the reason) when the database cannot be made.
    explicit DatabaseBackend(Backend backend) : backend_(backend) {
        if (backend_ == Backend::Postgres) {
            server_ = std::make_unique<PostgresServer>();
            const QString why = server_->Start();
            EXPECT_EQ(why, "") << "a PostgreSQL server for the test could not be started";
            EXPECT_EQ(server_->Sql("CREATE DATABASE results"), "");
        }
    }
    ~DatabaseBackend() {
        if (QSqlDatabase::contains(readerName_)) {
            QSqlDatabase::database(readerName_, false).close();
            QSqlDatabase::removeDatabase(readerName_);
        }
        if (QSqlDatabase::contains(lockName_)) {
            QSqlDatabase::database(lockName_, false).close();
            QSqlDatabase::removeDatabase(lockName_);
        }
    }

    bool IsPostgres() const { return backend_ == Backend::Postgres; }
    QString Folder() const { return dir_.path(); }
    // The database as the settings and --db name it.
    QString Text() const { return IsPostgres() ? server_->Url("results") : dir_.filePath("results.sqlite"); }
    DatabaseTarget Target() const {
        QString error;
        return *ParseDatabaseTarget(Text(), Folder(), error);
    }
    PostgresServer* Server() { return server_.get(); }

    // A connection of the test's own, for reading what was saved.
    QSqlDatabase Reader() {
        if (!QSqlDatabase::contains(readerName_)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(IsPostgres() ? "QPSQL" : "QSQLITE", readerName_);
            Configure(db);
        }
        QSqlDatabase db = QSqlDatabase::database(readerName_, false);
        if (!db.isOpen()) EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    // Takes the database away: nothing can be written until Give.
    void TakeAway() {
        if (IsPostgres()) {
            CloseReader();
            ASSERT_EQ(server_->Stop(), "");
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", lockName_);
        db.setDatabaseName(Text());
        ASSERT_TRUE(db.open());
        QSqlQuery lock(db);
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE")) << lock.lastError().text().toStdString();
    }
    void Give() {
        if (IsPostgres()) {
            ASSERT_EQ(server_->Start(), "");
            return;
        }
        QSqlDatabase db = QSqlDatabase::database(lockName_, false);
        QSqlQuery(db).exec("ROLLBACK");
        db.close();
    }
    void CloseReader() {
        if (QSqlDatabase::contains(readerName_)) QSqlDatabase::database(readerName_, false).close();
    }

private:
    void Configure(QSqlDatabase& db) {
        if (!IsPostgres()) {
            db.setDatabaseName(Text());
            return;
        }
        db.setHostName(server_->SocketFolder());
        db.setDatabaseName("results");
        db.setUserName("postgres");
    }

    Backend backend_;
    QTemporaryDir dir_;
    std::unique_ptr<PostgresServer> server_;
    QString readerName_ = "reader-" + QUuid::createUuid().toString();
    QString lockName_ = "lock-" + QUuid::createUuid().toString();
};

}  // namespace vistrel::testing

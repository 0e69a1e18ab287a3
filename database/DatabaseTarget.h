#pragma once
// Where results are saved, as the user writes it in the settings or on the command line:
// empty for results.sqlite in the results folder, a file path for another SQLite file, or
// a PostgreSQL URL:
//   postgresql://host[:port]/database?user=NAME
//   postgresql:///database?host=/socket/folder&user=NAME   (a Unix socket's folder)
//   postgresql:///?service=NAME                            (libpq's service file)
// Other query parameters are libpq's own (sslmode, connect_timeout, ...). A password is
// refused: it would be kept in the settings file. libpq finds it in ~/.pgpass, the file
// named by PGPASSFILE or the service file; the window may ask for it and keep it in memory.

#include <QString>
#include <optional>

namespace vistrel {

struct DatabaseTarget {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString file;  // SQLite: the database file
    // PostgreSQL: as libpq takes them; empty (or port -1) leaves libpq's default.
    QString host;
    int port = -1;
    QString database;
    QString user;
    QString options;  // further libpq parameters, "key=value" separated by spaces

    // For messages: the file, or the URL without anything secret.
    QString Describe() const;
};

inline constexpr const char* kDefaultDatabaseFile = "results.sqlite";

// `text` as above; a relative file is taken in `baseFolder`. Nothing, with `error` set,
// for a URL that cannot be used.
std::optional<DatabaseTarget> ParseDatabaseTarget(const QString& text, const QString& baseFolder, QString& error);

}  // namespace vistrel

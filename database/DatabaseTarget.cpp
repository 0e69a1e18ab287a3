/*
 * Turns the text a user gives for the results database into a DatabaseTarget, and the target back
 * into text for messages. ParseDatabaseTarget treats anything that does not start with a
 * postgresql: or postgres: scheme as an SQLite path resolved in the base folder. It splits a
 * PostgreSQL URL into libpq's host, port, database and user fields plus a space-separated options
 * string, and checks each query key and value with the two helpers. Describe rebuilds a URL from
 * those fields.
 */
#include "DatabaseTarget.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

namespace vistrel {

namespace {

// Qt passes the connect options to libpq as one string, its ';' turned into spaces:
// values that would need quoting there are refused instead.
bool PlainValue(const QString& value) {
    // Whitespace, quotes, backslashes and ';' are refused, and so is an empty value: "require"
    // passes, "a b" does not.
    for (const QChar c : value)
        if (c.isSpace() || c == '\'' || c == '\\' || c == ';') return false;
    return !value.isEmpty();
}

// Keys may hold only ASCII letters, digits and '_', and must not be empty: "sslmode" passes, while
// "ssl-mode" or a key with a non-ASCII letter does not.
bool PlainKey(const QString& key) {
    for (const QChar c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '_') return false;
    return !key.isEmpty();
}

}  // namespace

QString DatabaseTarget::Describe() const {
    if (kind == Kind::Sqlite) return QDir::toNativeSeparators(file);
    QString text = "postgresql://";
    if (!host.startsWith('/')) text += host;
    if (port > 0) text += ":" + QString::number(port);
    text += "/" + database;
    QStringList query;
    if (host.startsWith('/')) query << "host=" + host;
    if (!user.isEmpty()) query << "user=" + user;
    // Each "key=value" option becomes its own query item. DatabaseTarget holds no password field,
    // so none can appear in the text.
    if (!options.isEmpty()) query << options.split(' ', Qt::SkipEmptyParts);
    return query.isEmpty() ? text : text + "?" + query.join('&');
}

std::optional<DatabaseTarget> ParseDatabaseTarget(const QString& text, const QString& baseFolder, QString& error) {
    const QString trimmed = text.trimmed();
    DatabaseTarget target;
    if (!trimmed.startsWith("postgresql:", Qt::CaseInsensitive) && !trimmed.startsWith("postgres:", Qt::CaseInsensitive)) {
        // Empty text means the default file, and the result is absolute and cleaned: "" with base
        // folder "/data" gives "/data/results.sqlite".
        const QString file = trimmed.isEmpty() ? QString(kDefaultDatabaseFile) : trimmed;
        target.file = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(file));
        return target;
    }
    target.kind = DatabaseTarget::Kind::Postgres;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) {
        error = QStringLiteral("\"%1\" is not a valid PostgreSQL URL: %2").arg(trimmed, url.errorString());
        return std::nullopt;
    }
    if (!url.password().isEmpty()) {
        error = QStringLiteral("The database URL holds a password, which would be kept in the settings file. "
                               "Leave it out and put it in ~/.pgpass (or the file PGPASSFILE names).");
        return std::nullopt;
    }
    target.host = url.host();
    target.port = url.port(-1);
    // The path without its leading '/': "/db" gives "db", and "/" gives an empty name, which
    // leaves the choice to libpq's default or a dbname item.
    target.database = url.path().mid(1);
    if (target.database.contains('/')) {
        error = QStringLiteral("\"%1\": the database name may not hold a '/'.").arg(trimmed);
        return std::nullopt;
    }
    target.user = url.userName(QUrl::FullyDecoded);
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // host, port, user and dbname go to Qt's own fields, which it quotes for libpq.
        const bool ownField = key == "host" || key == "port" || key == "user" || key == "dbname";
        // Every key is checked, and an empty value is refused for every key, but only values that
        // go into the options string get the character check.
        if (!PlainKey(key) || (!ownField && !PlainValue(value)) || value.isEmpty()) {
            error = QStringLiteral("\"%1\": the parameter \"%2=%3\" cannot be used.").arg(trimmed, key, value);
            return std::nullopt;
        }
        if (key == "password") {
            error = QStringLiteral("The database URL holds a password, which would be kept in the settings file. "
                                   "Leave it out and put it in ~/.pgpass (or the file PGPASSFILE names).");
            return std::nullopt;
        }
        if (key == "host") target.host = value;
        else if (key == "port") {
            bool ok = false;
            target.port = value.toInt(&ok);
            // Only 1 to 65535 is accepted: "0", "70000" and "x" all fail.
            if (!ok || target.port <= 0 || target.port > 65535) {
                error = QStringLiteral("\"%1\": the port \"%2\" is no port number.").arg(trimmed, value);
                return std::nullopt;
            }
        } else if (key == "user") target.user = value;
        else if (key == "dbname") target.database = value;
        else options << key + "=" + value;
    }
    target.options = options.join(' ');
    return target;
}

}  // namespace vistrel

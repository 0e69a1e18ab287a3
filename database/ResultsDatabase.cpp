#include "ResultsDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "LocalFileName.h"
#include "ResultsSchema.h"
#include "WriteTarget.h"

namespace vistrel {

namespace {

QVariant Nullable(const std::optional<double>& value) {
    // A null that still carries the double type, for the nullable zone columns.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

std::optional<double> OptionalDouble(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

QString ErrorOf(const QSqlQuery& query) { return query.lastError().text(); }

// A text column: Qt binds a null QString as NULL, and the columns are NOT NULL.
QVariant Text(const QString& text) { return text.isNull() ? QVariant(QString("")) : QVariant(text); }

// The database refuses the row itself (a constraint, a value out of range), which no
// retry would change, rather than being unable to take it now.
bool RowRefused(const QSqlError& error, bool postgres) {
    const QString code = error.nativeErrorCode();
    // SQLSTATE class 22 is a data exception and class 23 an integrity constraint violation. Any
    // other class, such as a lost connection, counts as retryable.
    if (postgres) return code.startsWith("22") || code.startsWith("23");
    // SQLite's primary code is the low byte of an extended one: 19 SQLITE_CONSTRAINT,
    // 18 SQLITE_TOOBIG, 20 SQLITE_MISMATCH.
    bool ok = false;
    // The extended code 2067, a unique constraint, masks to 19. A code that is not a number leaves
    // ok false, so the error counts as retryable.
    const int primary = code.toInt(&ok) & 0xff;
    return ok && (primary == 18 || primary == 19 || primary == 20);
}

// ON CONFLICT (id) DO NOTHING turns a duplicate id into zero affected rows rather than an error,
// and SaveInTransaction reports that as AlreadyThere.
constexpr const char* kInsertInspection =
    "INSERT INTO inspections (id, saved_at, saved_utc, station, operator, serial, source, verdict, counted,"
    " largest, noise, width, height, zone_cx, zone_cy, zone_radius, program_version, settings, picture_path,"
    " record_path) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING";
constexpr const char* kInsertBlemish =
    "INSERT INTO blemishes (inspection_id, n, x, y, fx, fy, area, contrast, depth_percent, region, polarity)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

}  // namespace

ResultsDatabase::ResultsDatabase(DatabaseTarget target, DatabaseTimeouts timeouts)
    : target_(std::move(target)),
      timeouts_(timeouts),
      connectionName_("vistrel-results-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

ResultsDatabase::~ResultsDatabase() {
    Close();
    // The name is unregistered after closing, so the registry keeps no entry for a destroyed
    // object.
    QSqlDatabase::removeDatabase(connectionName_);
}

void ResultsDatabase::SetPassword(const QString& password) {
    password_ = password;
    // Closing makes the next Open build a new connection, and that is when the new password
    // reaches the driver.
    Close();
}

QSqlDatabase ResultsDatabase::Connection() const { return QSqlDatabase::database(connectionName_, false); }

// A connection that opened but failed the schema check does not count as open, so Open runs the
// whole of Connect again.
bool ResultsDatabase::IsOpen() const { return schemaChecked_ && Connection().isOpen(); }

void ResultsDatabase::Close() {
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    schemaChecked_ = false;
}

QString ResultsDatabase::Failed(const QString& what, const QString& why) {
    // The flag is recomputed on every failure, so a later failure whose text lacks "password"
    // clears it. Only a PostgreSQL target can set it.
    passwordRefused_ = target_.kind == DatabaseTarget::Kind::Postgres && why.contains("password", Qt::CaseInsensitive);
    return QStringLiteral("%1 \"%2\": %3").arg(what, target_.Describe(), why.trimmed());
}

QString ResultsDatabase::Open() {
    if (IsOpen()) return {};
    const QString why = Connect();
    // Dropped (after its queries are gone): the next attempt starts on a new connection.
    if (!why.isEmpty()) Close();
    return why;
}

QString ResultsDatabase::Connect() {
    const bool sqlite = target_.kind == DatabaseTarget::Kind::Sqlite;
    // The driver is registered once per object; later calls reuse the entry and only reconfigure
    // it.
    if (!QSqlDatabase::contains(connectionName_))
        QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", connectionName_);
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    // Invalid when the driver plugin could not be loaded.
    if (!db.isValid())
        return Failed("Cannot open the results database", QStringLiteral("Qt's %1 driver is not installed.")
                                                               .arg(sqlite ? "SQLite" : "PostgreSQL"));
    if (sqlite) {
        // The folder is made first so that SQLite can create a new file in it. An existing file,
        // or a link even when it is dangling, must then pass the write-target check.
        const QString folder = QFileInfo(target_.file).absolutePath();
        if (!QDir().mkpath(folder))
            return Failed("Cannot open the results database", QStringLiteral("the folder cannot be created."));
        // The same rule as for every file written in place: no device, pipe or foreign link.
        if (QFileInfo::exists(target_.file) || QFileInfo(target_.file).isSymLink()) {
            const WriteTarget checked = CheckWriteTarget(EncodeFileName(target_.file));
            if (!checked.Allowed()) return Failed("Cannot open the results database", checked.refusal);
        }
        db.setDatabaseName(target_.file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeouts_.busyMs));
    } else {
        db.setHostName(target_.host);
        db.setPort(target_.port);
        db.setDatabaseName(target_.database);
        db.setUserName(target_.user);
        db.setPassword(password_);
        QString options = target_.options;
        // A connect_timeout from the URL takes precedence. Otherwise one is appended:
        // "sslmode=require" becomes "sslmode=require connect_timeout=5", and empty options become
        // "connect_timeout=5".
        if (!options.contains("connect_timeout="))
            options = (options + QStringLiteral(" connect_timeout=%1").arg(timeouts_.connectSeconds)).trimmed();
        db.setConnectOptions(options);
    }
    if (!db.open()) return Failed("Cannot open the results database", db.lastError().text());
    QSqlQuery query(db);
    if (sqlite) {
        // WAL: readers do not stop a writer and writers queue up behind the busy timeout;
        // FULL: a commit is on the disk before the save counts as done.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
            if (!query.exec(pragma)) return Failed("Cannot open the results database", ErrorOf(query));
    }
    if (const QString why = EnsureResultsSchema(db); !why.isEmpty())
        return Failed("Cannot open the results database", why);
    // Set only once every step has succeeded. Any earlier return leaves it false, and Open then
    // closes the connection.
    schemaChecked_ = true;
    passwordRefused_ = false;
    return {};
}

ResultsDatabase::SaveOutcome ResultsDatabase::Save(const InspectionRow& row, QString& error) {
    if (error = Open(); !error.isEmpty()) return SaveOutcome::Failed;
    const SaveOutcome outcome = SaveInTransaction(row, error);
    // Saved and AlreadyThere keep the connection open for the next save.
    if (outcome == SaveOutcome::Failed || outcome == SaveOutcome::Refused) Close();
    return outcome;
}

ResultsDatabase::SaveOutcome ResultsDatabase::SaveInTransaction(const InspectionRow& row, QString& error) {
    QSqlDatabase db = Connection();
    const bool postgres = target_.kind == DatabaseTarget::Kind::Postgres;
    QSqlQuery query(db);
    // SQLite: the write lock is taken at once (waiting up to the busy timeout), so the
    // transaction cannot fail half way for another writer.
    if (!query.exec(postgres ? "BEGIN" : "BEGIN IMMEDIATE")) {
        error = Failed("Cannot save into the results database", ErrorOf(query));
        return SaveOutcome::Failed;
    }
    // Reads the error first, classifies it and then rolls back on a separate query. The result of
    // the ROLLBACK is not checked, since Save drops the connection after either outcome.
    auto fail = [&](const QSqlQuery& failed) {
        const QString why = ErrorOf(failed);
        const bool refused = RowRefused(failed.lastError(), postgres);
        QSqlQuery(db).exec("ROLLBACK");
        error = Failed(refused ? "The results database refuses the result" : "Cannot save into the results database", why);
        return refused ? SaveOutcome::Refused : SaveOutcome::Failed;
    };
    if (!query.prepare(kInsertInspection)) return fail(query);
    // The bound values must follow kInsertInspection's column list one for one, since positional
    // binding matches them by order alone.
    for (const QVariant& value :
         {Text(row.id), Text(row.savedAt), QVariant(row.savedUtc), Text(row.station), Text(row.operatorName),
          Text(row.serial), Text(row.source), Text(row.verdict), QVariant(row.counted), QVariant(row.largest),
          QVariant(row.noise), QVariant(row.width), QVariant(row.height), Nullable(row.zoneCx), Nullable(row.zoneCy),
          Nullable(row.zoneRadius), Text(row.programVersion), Text(row.settings), Text(row.picturePath),
          Text(row.recordPath)})
        query.addBindValue(value);
    if (!query.exec()) return fail(query);
    // The rollback ends the open transaction, and the connection stays usable.
    if (query.numRowsAffected() == 0) {
        // Saved before (a resend): the row and its blemishes are there already.
        QSqlQuery(db).exec("ROLLBACK");
        return SaveOutcome::AlreadyThere;
    }
    QSqlQuery blemish(db);
    if (!blemish.prepare(kInsertBlemish)) return fail(blemish);
    // One prepared statement runs once per blemish. The first failing blemish rolls back the
    // inspection row as well.
    for (const BlemishRow& b : row.blemishes) {
        for (const QVariant& value : {Text(row.id), QVariant(b.n), QVariant(b.x), QVariant(b.y), QVariant(b.fx),
                                      QVariant(b.fy), QVariant(b.area), QVariant(b.contrast),
                                      QVariant(b.depthPercent), Text(b.region), Text(b.polarity)})
            blemish.addBindValue(value);
        if (!blemish.exec()) return fail(blemish);
    }
    if (postgres) {
        QSqlQuery notify(db);
        // PostgreSQL delivers a notice sent inside a transaction only at commit, so a listener
        // that reads the id finds the complete row.
        notify.prepare("SELECT pg_notify(?, ?)");
        notify.addBindValue(QString(kResultsChannel));
        notify.addBindValue(row.id);
        if (!notify.exec()) return fail(notify);
    }
    // A failed COMMIT also goes through fail and is classified the same way.
    if (!query.exec("COMMIT")) return fail(query);
    return SaveOutcome::Saved;
}

std::optional<InspectionRow> ResultsDatabase::Read(const QString& id, QString& error) {
    if (error = Open(); !error.isEmpty()) return std::nullopt;
    QSqlDatabase db = Connection();
    QSqlQuery query(db);
    query.prepare(
        "SELECT id, saved_at, saved_utc, station, operator, serial, source, verdict, counted, largest, noise,"
        " width, height, zone_cx, zone_cy, zone_radius, program_version, settings, picture_path, record_path"
        " FROM inspections WHERE id = ?");
    query.addBindValue(id);
    if (!query.exec()) {
        error = ErrorOf(query);
        return std::nullopt;
    }
    // A missing id returns nothing with `error` left empty, which tells it apart from a failed
    // read.
    if (!query.next()) return std::nullopt;
    InspectionRow row;
    // The column numbers follow the SELECT list above.
    row.id = query.value(0).toString();
    row.savedAt = query.value(1).toString();
    row.savedUtc = query.value(2).toLongLong();
    row.station = query.value(3).toString();
    row.operatorName = query.value(4).toString();
    row.serial = query.value(5).toString();
    row.source = query.value(6).toString();
    row.verdict = query.value(7).toString();
    row.counted = query.value(8).toInt();
    row.largest = query.value(9).toLongLong();
    row.noise = query.value(10).toDouble();
    row.width = query.value(11).toInt();
    row.height = query.value(12).toInt();
    row.zoneCx = OptionalDouble(query.value(13));
    row.zoneCy = OptionalDouble(query.value(14));
    row.zoneRadius = OptionalDouble(query.value(15));
    row.programVersion = query.value(16).toString();
    row.settings = query.value(17).toString();
    row.picturePath = query.value(18).toString();
    row.recordPath = query.value(19).toString();
    QSqlQuery blemishes(db);
    // Ordered by n, so the blemishes come back in the order MakeInspectionRow numbered them.
    blemishes.prepare(
        "SELECT n, x, y, fx, fy, area, contrast, depth_percent, region, polarity FROM blemishes"
        " WHERE inspection_id = ? ORDER BY n");
    blemishes.addBindValue(id);
    if (!blemishes.exec()) {
        error = ErrorOf(blemishes);
        return std::nullopt;
    }
    while (blemishes.next())
        row.blemishes.push_back({blemishes.value(0).toInt(), blemishes.value(1).toDouble(),
                                 blemishes.value(2).toDouble(), blemishes.value(3).toDouble(),
                                 blemishes.value(4).toDouble(), blemishes.value(5).toLongLong(),
                                 blemishes.value(6).toDouble(), blemishes.value(7).toDouble(),
                                 blemishes.value(8).toString(), blemishes.value(9).toString()});
    return row;
}

}  // namespace vistrel

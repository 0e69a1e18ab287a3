#pragma once

#include <QString>

class QSqlDatabase;

namespace vistrel {

// The results database's tables, the same on SQLite and PostgreSQL.
//
//   vistrel_schema  (version)                     one row: the schema's version
//   inspections     one row per saved result:
//     id              TEXT PRIMARY KEY  unique id made by the station (a UUID); a resend of
//                                       the same result is refused by it, never doubled
//     saved_at        TEXT    local time with its offset, ISO 8601 ("2026-12-14T09:30:00+01:00")
//     saved_utc       BIGINT  the same instant in milliseconds since 1970 UTC (ranges, order)
//     station, operator, serial   TEXT (empty when not set)
//     source          TEXT    the picture file's path, or the camera's name and format
//     verdict         TEXT    "pass", "fail", "invalid" or "error"
//     counted         INTEGER counted blemishes
//     largest         BIGINT  largest counted blemish's area in pixels
//     noise           DOUBLE PRECISION  the picture's noise in gray levels
//     width, height   INTEGER the picture's size
//     zone_cx, zone_cy, zone_radius  DOUBLE PRECISION, NULL when the whole picture is judged
//     program_version TEXT
//     settings        TEXT    the inspection settings as JSON
//     picture_path, record_path  TEXT  the saved PNG and JSON ("" when none was written)
//   blemishes       one row per counted blemish:
//     inspection_id   TEXT REFERENCES inspections(id) ON DELETE CASCADE
//     n               INTEGER 0 for the largest, then in the report's order
//     x, y            DOUBLE PRECISION  centroid in pixels
//     fx, fy          DOUBLE PRECISION  centroid as fractions of the zone: (x - cx) / radius,
//                                       -1..1 inside the circle; of the picture when there is
//                                       no zone: 2 x / width - 1, so -1..1 across it
//     area            BIGINT  pixels
//     contrast        DOUBLE PRECISION  gray levels against its own background
//     depth_percent   DOUBLE PRECISION
//     region          TEXT    "picture", "centre" or "outer"
//     polarity        TEXT    "dark" or "light"
//     PRIMARY KEY (inspection_id, n)
//
// PostgreSQL: a saved result also sends NOTIFY on channel kResultsChannel with the id as
// payload, so that a results view elsewhere on the line can follow.
inline constexpr int kResultsSchemaVersion = 1;
inline constexpr const char* kResultsChannel = "vistrel_inspections";

// Brings the database's tables to kResultsSchemaVersion, one migration step at a time, in
// one transaction (so two stations starting at once cannot both create them). Returns an
// empty string on success, else why not (a newer program's database, or the driver's
// error); the database is then left as it was.
QString EnsureResultsSchema(QSqlDatabase& db);

}  // namespace vistrel

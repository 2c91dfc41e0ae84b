#pragma once
// Site-wide options: one row per key in the table parametre.
#include <QString>

namespace KorvaneData {

// The maker's web-service base address used while the row WSBaseURL is
// missing; also the first value the start-up data load gives that row.
inline const QString DefaultWSBaseURL = QStringLiteral("https://services.korvane.example/ws/");

// The value of the row named `name`; `def` only when there is no such row (an
// empty stored value gives the empty text).
QString GetBaseOption(const QString& name, const QString& def);
// The schema version the database records (row Version); `current` where it
// records none. A value that is no number ends the start-up: one line says
// so (a box, or the log when no one is there) and the failure goes up as
// already told, with no error of the conversion before it.
int StoredVersion(int current);
// Replaces the value of an existing row; true when exactly one row has the key,
// whether or not the value changed (never inserts a row).
bool SetBaseOption(const QString& name, const QString& value);
// A list sent on by a marker (the highest number already sent, as
// NoDerniereFormule) must not pass a row whose number was taken before it
// committed. The row's writer holds the marker's row shared from before its
// number is taken to its commit (HoldMarker); the list locks it (LockMarker)
// before it reads, so that every number taken before is committed and every
// number taken after is above what it reads. No when the row is missing (the
// marker then never moves: every list sends every row).
bool HoldMarker(const QString& name);
bool LockMarker(const QString& name);

// The web-service base address followed by path, with exactly one "/" between.
QString GetWSURL(const QString& path);

// GetWSURL for the error reports (KorvaneFunctions::ErrorReportServices): never fails and never goes
// through the error chain; while the settings table cannot be read it gives
// the last address read, else the built-in one.
QString WSURLForReports(const QString& path);

}  // namespace KorvaneData

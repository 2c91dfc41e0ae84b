#pragma once
// The fresh database every DbTest starts on, built once per run and engine.
//
// Making the schema costs seconds on a server (dozens of tables, each with its
// indexes), far more than most tests themselves. When QUIVERTON_TEST_TEMPLATES
// names a folder (./test.sh makes one per run, beside its servers), the first
// test of each engine builds an image there with the program's own
// CreateFreshSchema, and every test gets its own copy of it:
//   SQLite      the image file, copied;
//   PostgreSQL  CREATE DATABASE ... TEMPLATE image;
//   MariaDB     each table made again from the image's SHOW CREATE TABLE (its
//               counter included), and its rows copied with INSERT ... SELECT.
// Test processes share the images under a lock file. An image is named after a
// fingerprint of the statements it is made of, so a changed schema description
// or seed never meets an older image. Without the variable each test's
// database is made by Connect, as the program makes a new one.
#include "DbFixture.h"

#include <QString>

namespace qvtest {

// Makes `database` (the new SQLite file, or the name of a database not yet on
// the server) a copy of the engine's image. False when the run keeps no images
// or the copy failed (the failure is recorded in the test).
bool CopyFreshSchema(DbKind kind, const QString& database);

}  // namespace qvtest

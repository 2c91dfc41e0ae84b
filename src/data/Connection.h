#pragma once
// The one shared database connection and the parameters it is opened with.
//
// Start-up: InitConnect() chooses the connection (database.dat, /database,
// /user, /pass, or the chooser window), then Connect() opens it; DBConnection()
// is the open connection, CurrentDialect() (Dialect.h) its engine.
//
// Connection addresses in database.dat ("DB" + n of section [Databases]):
//   mysql://server[:port]/database     MariaDB / MySQL
//   psql://server[:port]/database      PostgreSQL
//   sqlite://path                      an SQLite file, created at schema 290 when missing
//   msaccess://path                    the former Access kind, now an SQLite file too
// In a path, "%1\" (or "%1/") stands for the program folder AppPath and
// "%DATA%\" (or "%DATA%/") for the shared data folder DataPath; "\" reads as "/".
#include "data/DataHooks.h"
#include "data/Dialect.h"

#include <QSqlDatabase>
#include <QString>

namespace KorvaneData {

// Current connection parameters (set by ParseURLDB, InitConnect, the chooser).
inline QString DBType;      // "mysql", "psql", "msaccess", "sqlite" (anything else fails in Connect)
inline QString DBServer;    // host name, or the database file's path
inline QString DBPort;      // empty when the address gives none
inline QString DBDatabase;  // database name (server kinds)
inline QString DBUser;
inline QString DBPassword;  // in clear, registered as a secret
inline QString DBOption;
inline QString DBName;      // display name, shown in the main window's title
// A description of the connection for logs: driver, server, port, database,
// user and option, never the password.
inline QString DBConnectionString;

// The postal-code database's settings, read by Connect ([PostCode] DSN, Country).
inline QString CPConnectionString;
inline QString CPTable;

// Chooses the connection and fills the parameters. False when the user closed
// the chooser without connecting: the program then ends.
bool InitConnect();
// Parses a connection address into DBType, DBServer, DBPort, DBDatabase. A
// malformed address shows its box and ends the program (returns false).
bool ParseURLDB(const QString& address);
// Opens the shared connection (creating a missing SQLite file or filling an
// empty database at schema 290), runs tempexec.dat, reads the postal-code
// settings. A failure to connect asks the user (retry, connection manager, end).
void Connect();
// Closes the shared connection; never fails.
void Disconnect();
// The shared connection (invalid before the first Connect).
QSqlDatabase DBConnection();

}  // namespace KorvaneData

// The MariaDB client library, already in the process once Qt's MySQL driver
// is: the data layer asks it about the state of a driver's connection.
#include "base/LazyLibrary.h"

#include <mysql.h>

namespace {
KorvaneFunctions::LazyLibrary& mariaDbLibrary() {
    static KorvaneFunctions::LazyLibrary mariadb(QV_SONAME_MARIADB);
    return mariadb;
}
}  // namespace

unsigned int STDCALL mysql_errno(MYSQL* mysql) {
    QV_LAZY_REAL(mariaDbLibrary(), mysql_errno);
    return real(mysql);
}

const char* STDCALL mysql_error(MYSQL* mysql) {
    QV_LAZY_REAL(mariaDbLibrary(), mysql_error);
    return real(mysql);
}

int STDCALL mysql_ping(MYSQL* mysql) {
    QV_LAZY_REAL(mariaDbLibrary(), mysql_ping);
    return real(mysql);
}

my_socket STDCALL mysql_get_socket(MYSQL* mysql) {
    QV_LAZY_REAL(mariaDbLibrary(), mysql_get_socket);
    return real(mysql);
}

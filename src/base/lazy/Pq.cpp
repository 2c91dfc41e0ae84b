// libpq, already in the process once Qt's PostgreSQL driver is: the data
// layer asks it about the state of a driver's connection.
#include "base/LazyLibrary.h"

#include <libpq-fe.h>

namespace {
// Built on the first call and shared by the wrappers below, which pass their arguments on
// unchanged to the library's function of the same name.
KorvaneFunctions::LazyLibrary& pqLibrary() {
    static KorvaneFunctions::LazyLibrary pq(QV_SONAME_PQ);
    return pq;
}
}  // namespace

ConnStatusType PQstatus(const PGconn* conn) {
    QV_LAZY_REAL(pqLibrary(), PQstatus);
    return real(conn);
}

// The text belongs to the connection: callers must not free it.
char* PQerrorMessage(const PGconn* conn) {
    QV_LAZY_REAL(pqLibrary(), PQerrorMessage);
    return real(conn);
}

int PQsocket(const PGconn* conn) {
    QV_LAZY_REAL(pqLibrary(), PQsocket);
    return real(conn);
}

// Returns 1 when all went well, 0 on trouble, whose text PQerrorMessage then gives.
int PQconsumeInput(PGconn* conn) {
    QV_LAZY_REAL(pqLibrary(), PQconsumeInput);
    return real(conn);
}

int PQntuples(const PGresult* res) {
    QV_LAZY_REAL(pqLibrary(), PQntuples);
    return real(res);
}

Oid PQftype(const PGresult* res, int field_num) {
    QV_LAZY_REAL(pqLibrary(), PQftype);
    return real(res, field_num);
}

// Rows and columns count from 0. The pointer belongs to the result and dies with it.
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
    QV_LAZY_REAL(pqLibrary(), PQgetvalue);
    return real(res, tup_num, field_num);
}

int PQgetlength(const PGresult* res, int tup_num, int field_num) {
    QV_LAZY_REAL(pqLibrary(), PQgetlength);
    return real(res, tup_num, field_num);
}

// Needed beside PQgetvalue, which gives an empty text for a NULL field too.
int PQgetisnull(const PGresult* res, int tup_num, int field_num) {
    QV_LAZY_REAL(pqLibrary(), PQgetisnull);
    return real(res, tup_num, field_num);
}

#pragma once
// Which SQL dialect a text is written for (until the connection's own dialect
// object takes this over).
namespace KorvaneData {

enum class SqlDialectKind { MySQL, SQLite, PostgreSQL };

// The dialect of the current connection.
SqlDialectKind CurrentDialectKind();

}  // namespace KorvaneData

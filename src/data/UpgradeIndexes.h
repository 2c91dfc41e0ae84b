#pragma once
// The secondary indexes of the fresh schema on a database the upgrade chain
// brought up: the chain follows the older program's versions, which lacked
// most of the link indexes that reads join and filter on.

namespace KorvaneData {
// Creates, as schema.def declares them, the link indexes that the reports and
// windows over long periods rely on and the database lacks (same columns in
// the same order, whatever its name), on the tables and columns it has.
// MariaDB/MySQL only (the upgrade's engine); two reads of information_schema
// when nothing is missing.
void AddLinkIndexes();
}  // namespace KorvaneData

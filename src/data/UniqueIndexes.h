#pragma once
// Unique indexes that keep two workstations from writing the same thing twice,
// added to databases made before them.

namespace KorvaneData {

// For each such index an existing site lacks: when rows already break it, the
// rows are listed (box and log) and the index waits for them to be put right
// by hand; else it is created. Never deletes anything. MySQL/MariaDB sites
// only (the others are made with the indexes).
void AddUniqueIndexes();

}  // namespace KorvaneData

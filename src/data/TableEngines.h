#pragma once
// The tables of a MariaDB/MySQL site made by the older program are MyISAM:
// a transaction changes nothing on them, and a save cut short by a crash or a
// lost connection stays half-written. They are converted to InnoDB once the
// upgrade chain has run, one table at a time.

namespace KorvaneData {

// Converts every table of the database that a non-transactional engine
// (MyISAM, Aria) holds to InnoDB, smallest first, saying which one in the
// status bar. A table already converted is not touched again, so a broken run
// goes on where it stopped at the next start. A table the server refuses to
// convert stops the conversion with a message that names it; that table and
// those after it stay as they were, usable. Does nothing on other engines.
void ConvertTablesToInnoDB();

}  // namespace KorvaneData

#pragma once
// The site's declarations the options window reads: the extra workstation
// settings of options.dat and the document kinds of printers.dat.
#include <QList>
#include <QString>
#include <QStringList>

namespace Maintenance {

// Count of a section, read as the whole-number part of "0" followed by the
// stored text: missing or empty counts 0; a text that is no number fails.
int DatCount(const QString& file, const QString& section);

struct OptionRow {
    int number = 0;
    QString kind;   // "0" text, "4" check box; any other is skipped
    QString label;
    QString key;    // the key in the settings section Options
    QString def;
};
// Row i of options.dat ("Option" + i). A missing row, or a text or check-box
// row with fewer than four fields, fails.
OptionRow ReadOptionRow(int number);

// Whether a switch or check-box value ticks its box: anything but "0".
inline bool Ticked(const QString& value) { return value != QLatin1String("0"); }

// The value a check-box row starts with: the stored one, else its default
// read as a whole number (a default that is no number fails).
QString CheckRowValue(const OptionRow& row);

struct DocumentKind {
    QString key;      // DocKey
    QString label;
    QString printer;  // settings Printers, key + "\Printer"
    QString copies;   // key + "\Copies", "1" by default
};
// The document kinds of printers.dat in the order of their numbers; a key
// repeating an earlier one fails.
QList<DocumentKind> ReadDocumentKinds();
void SaveDocumentKind(const DocumentKind& kind);

}  // namespace Maintenance

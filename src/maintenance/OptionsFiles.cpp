/*
 * Reads numbered declarations from two .dat files and joins them with the values kept in the
 * settings store. The files say which rows exist, with their labels and keys; the store holds the
 * chosen values under those keys. A malformed declaration raises an error instead of being passed
 * over.
 */
#include "maintenance/OptionsFiles.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"

#include <QSet>
#include <cmath>

using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::GetSetting;

namespace Maintenance {

namespace {
const QString kOptionsFile = QStringLiteral("options.dat");
const QString kPrintersFile = QStringLiteral("printers.dat");
constexpr qint32 kDuplicateKey = 35602;
}  // namespace

int DatCount(const QString& file, const QString& section) {
    const QString text = QStringLiteral("0") + GetINIValue(file, section, QStringLiteral("Count"), QString());
    if (!KorvaneFunctions::IsNumeric(text)) KorvaneFunctions::RaiseTypeMismatch();
    return int(std::trunc(KorvaneFunctions::CDbl(text)));
}

OptionRow ReadOptionRow(int number) {
    const QString value = GetINIValue(kOptionsFile, QStringLiteral("Options"), QStringLiteral("Option%1").arg(number), QString());
    // An empty value has no fields at all.
    if (value.isEmpty()) KorvaneFunctions::RaiseOutOfRange();
    // Splitting an empty text still gives one empty field, which would pass below as a kind to
    // skip; hence the test before. "4|Sound|Snd|1" gives a check box labelled Sound with key Snd
    // and default 1.
    const QStringList f = value.split(QLatin1Char('|'));
    OptionRow row;
    row.number = number;
    row.kind = f[0];
    if (row.kind != QLatin1String("0") && row.kind != QLatin1String("4")) return row;
    if (f.size() < 4) KorvaneFunctions::RaiseOutOfRange();
    row.label = f[1];
    row.key = f[2];
    row.def = f[3];
    return row;
}

QString CheckRowValue(const OptionRow& row) {
    // Converted even when a value is stored, so a bad default fails either way. "00" becomes "0",
    // which Ticked reads as unticked; the raw text would tick the box.
    const QString def = KorvaneFunctions::CStr(qint64(KorvaneFunctions::CLng(row.def)));
    return GetSetting(QStringLiteral("Options"), row.key, def);
}

QList<DocumentKind> ReadDocumentKinds() {
    QList<DocumentKind> kinds;
    QSet<QString> seen;
    const int count = DatCount(kPrintersFile, QStringLiteral("Items"));
    for (int i = 1; i <= count; ++i) {
        DocumentKind k;
        k.key = GetINIValue(kPrintersFile, QStringLiteral("Items"), QStringLiteral("Item%1").arg(i), QString());
        // A missing item reads as an empty key, so a second gap in the numbering fails here as a
        // duplicate.
        if (seen.contains(k.key)) KorvaneFunctions::Raise(kDuplicateKey, QStringLiteral("La clé n'est pas unique dans la collection"));
        seen.insert(k.key);
        k.label = GetINIValue(kPrintersFile, k.key, QStringLiteral("Label"), QString());
        k.printer = GetSetting(QStringLiteral("Printers"), k.key + QStringLiteral("\\Printer"));
        k.copies = GetSetting(QStringLiteral("Printers"), k.key + QStringLiteral("\\Copies"), QStringLiteral("1"));
        kinds << k;
    }
    return kinds;
}

// Writes under the same two keys ReadDocumentKinds reads, so a saved kind comes back on the next
// read.
void SaveDocumentKind(const DocumentKind& kind) {
    KorvaneFunctions::SaveSetting(QStringLiteral("Printers"), kind.key + QStringLiteral("\\Printer"), kind.printer);
    KorvaneFunctions::SaveSetting(QStringLiteral("Printers"), kind.key + QStringLiteral("\\Copies"), kind.copies);
}

}  // namespace Maintenance

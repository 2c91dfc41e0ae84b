#include "data/SplashLoadData.h"
#include "base/Conflict.h"

#include "data/AppData.h"
#include "data/Connection.h"
#include "data/PasswordSetting.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/FreshSchema.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"

#include <QMap>

#include <cmath>
#include <optional>

namespace KorvaneData {

using namespace KorvaneData;
using namespace KorvaneFunctions;
using KorvaneData::Execute;
using KorvaneData::GetBaseOption;

namespace {

const QString kUnset = QStringLiteral("unset");
constexpr qint32 kIniText = 0;  // GetINISetting: the text as read

bool settingUnset(const QString& section, const QString& key) { return GetSetting(section, key, kUnset) == kUnset; }

// A count read from a settings file (rounded, or its whole part); one that is
// not a number copies nothing (it would otherwise stop every start-up at this
// point), with a line in the log.
int fileCount(const QString& text, const QString& file, bool wholePart) {
    if (KorvaneFunctions::IsNumeric(text)) return wholePart ? int(std::floor(KorvaneFunctions::CDbl(text))) : KorvaneFunctions::CInt(text);
    LogFile(AppExeName, QStringLiteral("%1 : nombre d'éléments illisible (Count = « %2 »), rien n'est recopié.").arg(file, text),
            true, true);
    return 0;
}

// A row of parametre the start-up adds when no row holds its name.
struct SiteRow {
    qint32 id;
    const char* name;
    const char* label;
    const char* type;
    QString value;
    bool replaces = false;  // whatever holds its key goes first (an older layout's row)
};

// In the order the versions added them.
const QList<SiteRow>& siteRows() {
    static const QList<SiteRow> rows = {
        {91, "SMSExpediteur", "SMS - Expéditeur", "2", QString()},
        {92, "SMSModele", "SMS - Modèle", "2", QString()},
        {26, "AfficherHorsTolerance", "Afficher fab hors tolérance", "1", QStringLiteral("0"), true},
        {27, "AfficherStocksMP", "Afficher les stocks", "1", QStringLiteral("1")},
        {28, "AfficherPrixMP", "Calcul des prix", "1", QStringLiteral("0")},
        {31, "WSBaseURL", "Adresse des webservices", "2", KorvaneData::DefaultWSBaseURL},
        {111, "ProjectionActive", "Projection - Activé", "1", QStringLiteral("0")},
        {112, "ProjectionDossier", "Projection - Dossier de partage", "2", KorvaneData::DefaultDossierPartage},
        {113, "ProjectionCodeGenerique", "Projection - Code générique", "2", QString()},
        {114, "ProjectionDepotFactures", "Projection - Code dépôt facturation", "3", QStringLiteral("0")},
        {32, "EANPrefixe", "Préfixe EAN-13", "2", QString()},
        {121, "PyxoldeActive", "Pyxolde - Activé", "1", QStringLiteral("0")},
        {33, "QuivertonWebBaseURL", "Adresse de Quiverton Web", "2", QString()},
        {115, "ProjectionNumCommande", "Projection - Utiliser numéro de commande", "1", QStringLiteral("0")},
    };
    return rows;
}

// The layout before ImprimerBLNegoce: rows 23 and 27 go, 22, 31, 24, 32 and 28
// move to 101-105, then 33 and 34 to 22 and 23, and ImprimerBLNegoce takes 24.
const SiteRow kImprimerBLNegoce{24, "ImprimerBLNegoce", "Imprimer BL pour négoce", "1", QStringLiteral("0")};
const std::pair<qint32, qint32> kMoves[] = {{22, 101}, {31, 102}, {24, 103}, {32, 104}, {28, 105}, {33, 22}, {34, 23}};
// A row on its way is parked at its key plus this, ImprimerBLNegoce at this:
// out of every key a site uses.
constexpr qint32 kParked = 1000000;

// The keys and names of parametre as the start-up finds them.
class SiteRowsFound {
public:
    SiteRowsFound() { read(); }
    void read() {
        m_names.clear();
        RecordSet rs = OpenReq(QStringLiteral("SELECT idparam, nomparam FROM parametre;"));
        for (; !rs.Eof(); rs.MoveNext()) m_names.insert(rs.Field(0).toLongLong(), rs.Field(1).toString());
        CloseRs(rs);
    }
    // The key of the first row with that name (as MySQL compares names), or -1.
    qint64 idOf(const QString& name) const {
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
            if (it.value().compare(name, Qt::CaseInsensitive) == 0) return it.key();
        return -1;
    }
    bool has(const QString& name) const { return idOf(name) >= 0; }
    bool holds(qint64 id) const { return m_names.contains(id); }
    QString nameAt(qint64 id) const { return m_names.value(id); }
    void set(qint64 id, const QString& name) { m_names.insert(id, name); }
    void remove(qint64 id) { m_names.remove(id); }

private:
    QMap<qint64, QString> m_names;
};

// Statements of one start, in one transaction opened by the first of them.
class SettingsWrites {
public:
    void run(const QString& sql, const QVariantList& params = {}) {
        if (!m_transaction) m_transaction.emplace();
        Execute(sql, params);
    }
    void insert(qint64 id, const SiteRow& r) {
        run(QStringLiteral("INSERT INTO parametre VALUES (?, ?, ?, ?, ?);"),
            {id, QString::fromUtf8(r.name), QString::fromUtf8(r.label), QString::fromUtf8(r.type), r.value});
    }
    void commit() {
        if (m_transaction) m_transaction->Commit();
    }

private:
    std::optional<KorvaneData::Transaction> m_transaction;
};

// The older layout renumbered. Where a table keeps each statement at once
// (MyISAM), a start cut short must leave what the next one can finish: the
// rows to move are parked in one statement, ImprimerBLNegoce added parked, and
// one statement puts them all in place. Until then no row is in the keys they
// go to, and the next start, ImprimerBLNegoce still missing or parked, runs
// it all again. True when rows were moved.
bool renumberOlderLayout(SiteRowsFound& found, SettingsWrites& writes) {
    const QString marker = QString::fromUtf8(kImprimerBLNegoce.name);
    const qint64 markerId = found.idOf(marker);
    if (markerId >= 0 && markerId != kParked) return false;
    // An earlier version moved the rows one statement at a time: with rows at
    // 101-105 its start was cut after its first moves, and the rows at 22 and
    // 23 are the former 33 and 34 already in place.
    bool begun = false;
    for (const auto& [from, to] : kMoves) begun = begun || (to > 100 && found.holds(to));
    writes.run(begun ? QStringLiteral("DELETE FROM parametre WHERE idparam = 27;")
                     : QStringLiteral("DELETE FROM parametre WHERE idparam IN (23, 27);"));
    QStringList parking, parked, placing;
    for (const auto& [from, to] : kMoves) {
        if (!(begun && from == 22) && found.holds(from)) parking << QString::number(from);
        parked << QString::number(kParked + from);
        placing << QStringLiteral("WHEN %1 THEN %2").arg(kParked + from).arg(to);
    }
    if (!parking.isEmpty())
        writes.run(QStringLiteral("UPDATE parametre SET idparam = idparam + %1 WHERE idparam IN (%2);").arg(kParked).arg(parking.join(QStringLiteral(", "))));
    if (markerId < 0) writes.insert(kParked, kImprimerBLNegoce);
    writes.run(QStringLiteral("UPDATE parametre SET idparam = CASE idparam %1 WHEN %2 THEN %3 END WHERE idparam IN (%2, %4);")
                   .arg(placing.join(QLatin1Char(' ')))
                   .arg(kParked)
                   .arg(kImprimerBLNegoce.id)
                   .arg(parked.join(QStringLiteral(", "))));
    found.read();
    return true;
}

// The rows of parametre: each added by its name when missing, in one
// transaction; a start cut short on a table without transactions is finished
// by the next.
void loadSiteSettings() {
    SiteRowsFound found;
    SettingsWrites writes;
    const bool renumbered = renumberOlderLayout(found, writes);
    // At every start while the former option exists.
    if (found.has(QStringLiteral("CeresGestionFactures"))) {
        writes.run(QStringLiteral("DELETE FROM parametre WHERE idparam = 27;"));
        found.remove(27);
    }
    // Row 27 would only go again at the next start, its value lost.
    const bool keepFree27 = found.has(QStringLiteral("CeresGestionFactures"));
    for (const SiteRow& r : siteRows()) {
        const QString name = QString::fromUtf8(r.name);
        if (found.has(name) || (r.id == 27 && keepFree27)) continue;
        if (r.replaces && found.holds(r.id)) {
            writes.run(QStringLiteral("DELETE FROM parametre WHERE idparam = ?;"), {r.id});
            found.remove(r.id);
        }
        if (found.holds(r.id)) {
            // A row of the site's own has the key: the option goes without its row, as before.
            LogFile(AppExeName, QStringLiteral("parametre : la ligne « %1 » n'est pas ajoutée, son numéro %2 est pris par « %3 ».")
                                    .arg(name).arg(r.id).arg(found.nameAt(r.id)),
                    true, true);
            continue;
        }
        writes.insert(r.id, r);
        found.set(r.id, name);
    }
    writes.commit();
    // Only MySQL keeps rows in a stored order; the other engines read them by key.
    if (renumbered) {
        const QString reorder = KorvaneData::CurrentDialect().reorderTableSql(QStringLiteral("parametre"), QStringLiteral("idparam"));
        if (!reorder.isEmpty()) Execute(reorder);
    }
}

// The connection users of database.dat. A password, in clear or scrambled
// there, goes to the password store; the settings store only learns where it is.
void copyDatabaseUsers() {
    const QString db = QStringLiteral("database.dat");
    const QString section = QStringLiteral("Database");
    if (!settingUnset(section, QStringLiteral("DB1/User"))) return;
    const int n = fileCount(GetINIValue(db, QStringLiteral("Databases"), QStringLiteral("Count"), QString()), db, false);
    for (int i = 1; i <= n; ++i) {
        const QString s = QStringLiteral("DB%1").arg(i);
        // A value the file would cut is not copied cut: the chooser reads it
        // from database.dat, and says it is too long.
        try {
            SaveSetting(section, s + QStringLiteral("/User"), KorvaneFunctions::GetINIValueWhole(db, s, QStringLiteral("User"), QString()));
            const QString pass = KorvaneFunctions::GetINIValueWhole(db, s, QStringLiteral("Pass"), QString());
            SaveSetting(section, s + QStringLiteral("/Pass"), KorvaneData::PasswordSettingValue(s, KorvaneData::PasswordFromSetting(pass)));
        } catch (const KorvaneFunctions::Refusal&) {
        }
    }
}

// The main settings, from korvane.dat when there is one.
void copyMainSettings() {
    if (!settingUnset(QStringLiteral("Main"), QStringLiteral("AutoPosForm"))) return;
    struct Value {
        const char* section;
        const char* key;
        const char* firstValue;
        const char* file;
        const char* fileSection;
        const char* fileKey;
        qint32 kind;
        qint16 def;
    };
    static const Value values[] = {
        {"Main", "AutoPosForm", "1", "korvane.dat", "Main", "AutoPosForm", IniInteger, 1},
        {"Main", "InternetAutoConnect", "1", "korvane.dat", "Main", "InternetAutoConnect", IniInteger, 1},
        {"Main", "FlashOnError", "1", "korvane.dat", "Main", "FlashOnError", IniInteger, 1},
        {"Main", "MultiInstance", "0", "korvane.dat", "Main", "MultiInstance", IniInteger, 0},
        {"Main", "Wallpaper", "", "korvane.dat", "Main", "Wallpaper", kIniText, 0},
        {"Main", "CommentLength", "20000", "korvane.dat", "Main", "CommentLength", IniInteger, 20000},
        {"Main", "FormBackColor", "&HE68A10H&", "korvane.dat", "Main", "FormBackColor", kIniText, 0},
        {"Plugins", "Disabled", "1", "plugins.dat", "Plugins", "Desactive", IniInteger, 1},
        {"Database", "LoadPostalCode", "1", "database.dat", "PostCode", "Load", IniInteger, 1},
    };
    const bool fromFiles = !GetFilePath(QStringLiteral("korvane.dat"), false).isEmpty();
    for (const Value& v : values) {
        QString value = QString::fromUtf8(v.firstValue);
        if (fromFiles) {
            const QVariant read = GetINISetting(QString::fromUtf8(v.file), QString::fromUtf8(v.fileSection),
                                                QString::fromUtf8(v.fileKey), v.kind, QVariant::fromValue(v.def));
            value = v.kind == kIniText ? read.toString() : QString::number(read.value<qint16>());
        }
        SaveSetting(QString::fromUtf8(v.section), QString::fromUtf8(v.key), value);
    }
}

// The printers and copies of each document, from printers.dat.
void copyPrinters() {
    const QString file = QStringLiteral("printers.dat");
    const QString section = QStringLiteral("Printers");
    if (!settingUnset(section, QStringLiteral("BonFabrication\\Copies"))) return;
    const int n = fileCount(QStringLiteral("0") + GetINIValue(file, QStringLiteral("Items"), QStringLiteral("Count"), QString()), file, true);
    for (int i = 1; i <= n; ++i) {
        const QString k = GetINIValue(file, QStringLiteral("Items"), QStringLiteral("Item%1").arg(i), QString());
        SaveSetting(section, k + QStringLiteral("\\Printer"), GetINIValue(file, k, QStringLiteral("Printer"), QString()));
        SaveSetting(section, k + QStringLiteral("\\Copies"), GetINIValue(file, k, QStringLiteral("Copies"), QStringLiteral("1")));
    }
}

// First values of the traceability and backup settings.
void writeFirstValues() {
    if (settingUnset(QStringLiteral("Trace"), QStringLiteral("ApplyLevel"))) {
        SaveSetting(QStringLiteral("Trace"), QStringLiteral("ApplyLevel"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Trace"), QStringLiteral("SelectPeriod"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Trace"), QStringLiteral("Develop"), QStringLiteral("1"));
    }
    const QString backup = QStringLiteral("Backup");
    if (settingUnset(backup, QStringLiteral("Log"))) {
        const std::pair<const char*, QString> values[] = {
            {"Database", QStringLiteral("0")},  {"DatabasePath", QString()},    {"Settings", QStringLiteral("1")},
            {"Printer", QStringLiteral("1")},   {"Log", QStringLiteral("1")},   {"FTPServer", DefaultFTPServer},
            {"FTPPort", QStringLiteral("21")},  {"FTPUser", DefaultFTPUser},    {"FTPPass", DefaultFTPPass},
            {"FTPPasv", QStringLiteral("1")},   {"FTPPath", QStringLiteral("/")},
        };
        for (const auto& [key, value] : values) SaveSetting(backup, QString::fromUtf8(key), value);
    }
}

}  // namespace

void SplashLoadData() {
    Trap("AppConfig.SplashLoadData", Propagate, {}, [&] {
        DBVersion = StoredVersion(KorvaneFunctions::CInt(QString::number(VersionMajor) + QString::number(VersionMinor)));
        loadSiteSettings();
        copyDatabaseUsers();
        copyMainSettings();
        copyPrinters();
        writeFirstValues();
        KorvaneData::IDCDCSTNO = KorvaneFunctions::CLng(KorvaneData::GetField(QStringLiteral("cdc"), QStringLiteral("idcdc"), QStringLiteral("titrecdc"),
                                                                      QStringLiteral("STNO"), QStringLiteral("0")));
    });
}

}  // namespace KorvaneData

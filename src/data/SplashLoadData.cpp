#include "data/SplashLoadData.h"

#include "data/AppData.h"
#include "data/Connection.h"
#include "data/PasswordSetting.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/schema/FreshSchema.h"
#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"

#include <cmath>

namespace KorvaneData {

using namespace KorvaneData;
using namespace KorvaneFunctions;
using KorvaneData::Execute;
using KorvaneData::GetBaseOption;

namespace {

const QString kUnset = QStringLiteral("unset");
constexpr qint32 kIniText = 0;  // GetINISetting: the text as read

bool optionMissing(const QString& key) { return GetBaseOption(key, QStringLiteral("2")) == QLatin1String("2"); }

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

// The rows of parametre, each group once per database.
void loadSiteSettings() {
    if (optionMissing(QStringLiteral("ImprimerBLNegoce"))) {
        Execute(QStringLiteral("DELETE FROM parametre WHERE idparam = 23;"));
        Execute(QStringLiteral("DELETE FROM parametre WHERE idparam = 27;"));
        Execute(QStringLiteral("UPDATE parametre SET idparam = 101 WHERE idparam = 22;"));
        Execute(QStringLiteral("UPDATE parametre SET idparam = 102 WHERE idparam = 31;"));
        Execute(QStringLiteral("UPDATE parametre SET idparam = 103 WHERE idparam = 24;"));
        Execute(QStringLiteral("UPDATE parametre SET idparam = 104 WHERE idparam = 32;"));
        Execute(QStringLiteral("UPDATE parametre SET idparam = 105 WHERE idparam = 28;"));
        Execute(QStringLiteral("UPDATE parametre SET idparam = 22 WHERE idparam = 33;"));
        Execute(QStringLiteral("UPDATE parametre SET idparam = 23 WHERE idparam = 34;"));
        Execute(QStringLiteral("INSERT INTO parametre VALUES (24, 'ImprimerBLNegoce', 'Imprimer BL pour négoce', '1', '0');"));
        // Only MySQL keeps rows in a stored order; the other engines read them by key.
        const QString reorder = KorvaneData::CurrentDialect().reorderTableSql(QStringLiteral("parametre"), QStringLiteral("idparam"));
        if (!reorder.isEmpty()) Execute(reorder);
    }
    // At every start while the former option exists.
    if (!optionMissing(QStringLiteral("CeresGestionFactures"))) Execute(QStringLiteral("DELETE FROM parametre WHERE idparam = 27;"));

    if (optionMissing(QStringLiteral("SMSExpediteur"))) {
        Execute(QStringLiteral("INSERT INTO parametre VALUES (91, 'SMSExpediteur', 'SMS - Expéditeur', '2', '');"));
        Execute(QStringLiteral("INSERT INTO parametre VALUES (92, 'SMSModele', 'SMS - Modèle', '2', '');"));
    }
    if (optionMissing(QStringLiteral("AfficherHorsTolerance"))) {
        Execute(QStringLiteral("DELETE FROM parametre WHERE idparam = 26;"));
        Execute(QStringLiteral("INSERT INTO parametre VALUES (26, 'AfficherHorsTolerance', 'Afficher fab hors tolérance', '1', '0');"));
        Execute(QStringLiteral("INSERT INTO parametre VALUES (27, 'AfficherStocksMP', 'Afficher les stocks', '1', '1');"));
        Execute(QStringLiteral("INSERT INTO parametre VALUES (28, 'AfficherPrixMP', 'Calcul des prix', '1', '0');"));
    }
    if (optionMissing(QStringLiteral("WSBaseURL")))
        Execute(QStringLiteral("INSERT INTO parametre VALUES (31, 'WSBaseURL', 'Adresse des webservices', '2', ?);"),
                {KorvaneData::DefaultWSBaseURL});
    if (optionMissing(QStringLiteral("ProjectionActive"))) {
        Execute(QStringLiteral("INSERT INTO parametre VALUES (111, 'ProjectionActive', 'Projection - Activé', '1', '0');"));
        Execute(QStringLiteral("INSERT INTO parametre VALUES (112, 'ProjectionDossier', 'Projection - Dossier de partage', '2', ?);"),
                {KorvaneData::DefaultDossierPartage});
        Execute(QStringLiteral("INSERT INTO parametre VALUES (113, 'ProjectionCodeGenerique', 'Projection - Code générique', '2', '');"));
        Execute(QStringLiteral("INSERT INTO parametre VALUES (114, 'ProjectionDepotFactures', 'Projection - Code dépôt facturation', '3', '0');"));
    }
    if (optionMissing(QStringLiteral("EANPrefixe")))
        Execute(QStringLiteral("INSERT INTO parametre VALUES (32, 'EANPrefixe', 'Préfixe EAN-13', '2', '');"));
    if (optionMissing(QStringLiteral("PyxoldeActive")))
        Execute(QStringLiteral("INSERT INTO parametre VALUES (121, 'PyxoldeActive', 'Pyxolde - Activé', '1', '0');"));
    if (optionMissing(QStringLiteral("QuivertonWebBaseURL")))
        Execute(QStringLiteral("INSERT INTO parametre VALUES (33, 'QuivertonWebBaseURL', 'Adresse de Quiverton Web', '2', '');"));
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
        SaveSetting(section, s + QStringLiteral("/User"), GetINIValue(db, s, QStringLiteral("User"), QString()));
        const QString pass = GetINIValue(db, s, QStringLiteral("Pass"), QString());
        SaveSetting(section, s + QStringLiteral("/Pass"), KorvaneData::PasswordSettingValue(s, KorvaneData::PasswordFromSetting(pass)));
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
        DBVersion = KorvaneFunctions::CInt(GetBaseOption(QStringLiteral("Version"), QString::number(VersionMajor) + QString::number(VersionMinor)));
        loadSiteSettings();
        copyDatabaseUsers();
        copyMainSettings();
        copyPrinters();
        writeFirstValues();
        if (optionMissing(QStringLiteral("ProjectionNumCommande")))
            Execute(QStringLiteral("INSERT INTO parametre VALUES (115, 'ProjectionNumCommande', 'Projection - Utiliser numéro de commande', '1', '0');"));
        KorvaneData::IDCDCSTNO = KorvaneFunctions::CLng(KorvaneData::GetField(QStringLiteral("cdc"), QStringLiteral("idcdc"), QStringLiteral("titrecdc"),
                                                                      QStringLiteral("STNO"), QStringLiteral("0")));
    });
}

}  // namespace KorvaneData

#pragma once
// Where the command words find what they open or run. The word tables
// (CommandTables.h) name their targets; each subsystem registers its windows
// and procedures here when it is linked in. A word whose target is not
// registered gives "Cette fonction n'est pas disponible.".
//
// Registering a window (a fresh instance per call of the factory; whether it
// is shared or new per command is the word table's business):
//
//   KorvaneMain::CommandRegistry::addForm("FrmMP", [] { return new FrmMP; });
//
// Registering a procedure, with the call shape its target declares:
//
//   KorvaneMain::CommandRegistry::add(KorvaneMain::targets::StocksExcel, [] { Stock::StocksExcel(); });
//   KorvaneMain::CommandRegistry::add(KorvaneMain::targets::ImprimerListeProduits,
//                            [](const KorvaneMain::ListPrintJob& job) { Reports::ImprimerListeProduits(job); });
//
// What the commands call on a window, by name (public slots, or Q_INVOKABLE):
//   FrmMPEntree, FrmContrat, FrmEchange, FrmBoni: void BtnModifier_Click()
//   FrmPlanning: bool Modif(int idplanning)       FrmFabrication, FrmFormule: Modif(int id)
//   FrmCommande: ModifCommande(int idcommande), ModifProduit(int idproduit)
//   FrmFormuleImport: bool Import(QString file)
//   FrmFormuleImportTarif: bool Import(QString formulaFile, QString workbookFile)
//   FrmImprimerBL: property "ModeImpression" ("P" or "A"), then ChargerBL(int idbl)
//   FrmPlannings: a QTabBar child named "Btns" whose tab data are the keys
//                 "Livraison", "Commande", "FabStock"
//   the plug-in "VIv200" (Plugins.h): bool PluginExec(QString argument)
// A window closed by one of these calls (a record it refused) is not shown.
//
// The commands that ask first are registered the same way, as
// Target<const QString&> under the names the word table gives them, by
// KorvaneMain::InstallCommands (shell) and
// ShellDb::InstallDatabaseCommands (shelldb).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <any>
#include <functional>

class QWidget;

namespace KorvaneMain {

// A procedure target: its registry name, and its arguments in the type.
template <typename... Args>
struct Target {
    const char* name;
};

// A list handed to a list-print procedure.
struct ListPrintJob {
    QString mode;         // "P" prints, "A" previews
    QString title;
    QString sql;          // "?" placeholders for params
    QVariantList params;  // bound in order
    QString kind;         // ImprimerListeContrats: "contrat", "echange" or "boni"
    bool byRepresentative = false;  // ImprimerListeContrats: a section per sales representative
};

// The order statistics asked by command text.
struct OrderStatsJob {
    QString mode;
    QString firstMonth;  // "yyyymm"
    QString lastMonth;
    bool allRepresentatives = false;
    bool detailed = false;
    QList<qint32> representativeIds;  // used when allRepresentatives is no
    QString outputFile;               // empty for none
};

namespace targets {
// Maintenance of the command interpreter.
inline constexpr Target<> VerifierBase{"VerifierBase"};
inline constexpr Target<> ReparerBase{"ReparerBase"};
inline constexpr Target<> OptimiserBase{"OptimiserBase"};
inline constexpr Target<> Sauvegarde{"Sauvegarde"};  // the manual backup
inline constexpr Target<> CheckNewVersion{"CheckNewVersion"};
inline constexpr Target<> VNC{"VNC"};                // remote maintenance
inline constexpr Target<> ChangeLog{"ChangeLog"};
inline constexpr Target<> ChangerFond{"ChangerFond"};  // choose the wallpaper
inline constexpr Target<> LigneDeCommande{"LigneDeCommande"};  // the command-line box
inline constexpr Target<> OpenDefaultDrive{"OpenDefaultDrive"};
inline constexpr Target<> CloseDefaultDrive{"CloseDefaultDrive"};
inline constexpr Target<> Eteindre{"Eteindre"};      // shut the computer down
inline constexpr Target<> Redemarrer{"Redemarrer"};  // restart the computer
inline constexpr Target<> Veille{"Veille"};          // screen saver
inline constexpr Target<> Motus{"Motus"};
inline constexpr Target<> ShowSQLConsole{"ShowSQLConsole"};    // the SQL console
inline constexpr Target<> ShowUserManager{"ShowUserManager"};  // the database user manager, modal
// The interpreter's prefix commands: the text after the prefix, unchanged.
inline constexpr Target<const QString&> Download{"Download"};
inline constexpr Target<const QString&> ExecProgram{"ExecProgram"};
inline constexpr Target<const QString&> ExecCloseBase{"ExecCloseBase"};
inline constexpr Target<const QString&> ExecSQLCmd{"ExecSQLCmd"};
inline constexpr Target<const QString&> Son{"Son"};

// Business procedures without argument.
inline constexpr Target<> CorrigerPbCommandes{"CorrigerPbCommandes"};
inline constexpr Target<> CorrigerAutoIncrement{"CorrigerAutoIncrement"};
inline constexpr Target<> CeresImportSoldesCereales{"CeresImportSoldesCereales"};
inline constexpr Target<> ProjectionImportSoldesCereales{"ProjectionImportSoldesCereales"};
inline constexpr Target<> CeresImportClientFile{"CeresImportClientFile"};
inline constexpr Target<> TransfererClientsOrnu{"TransfererClientsOrnu"};
inline constexpr Target<> CalcFabToutesConformes{"CalcFabToutesConformes"};
inline constexpr Target<> CleanStocks{"CleanStocks"};
inline constexpr Target<> StocksExcel{"StocksExcel"};
inline constexpr Target<> ExportListeClients{"ExportListeClients"};
inline constexpr Target<> ChangeNumerosClients{"ChangeNumerosClients"};
inline constexpr Target<> SuiviSMS{"SuiviSMS"};

// Prints: the mode first ("P" prints, "A" previews).
inline constexpr Target<const QString&> ImprimerStocks{"ImprimerStocks"};
inline constexpr Target<qint32, const QString&, bool> ImprimerBonFabrication{"ImprimerBonFabrication"};  // idfab, mode, weighed
inline constexpr Target<qint32, const QString&> ImprimerPlanningLivraison{"ImprimerPlanningLivraison"};  // idplanning, mode
inline constexpr Target<const ListPrintJob&> ImprimerListeProduits{"ImprimerListeProduits"};
inline constexpr Target<const ListPrintJob&> ImprimerListeFabrications{"ImprimerListeFabrications"};
inline constexpr Target<const ListPrintJob&> ImprimerListeFormules{"ImprimerListeFormules"};
inline constexpr Target<const ListPrintJob&> ImprimerListeContrats{"ImprimerListeContrats"};
inline constexpr Target<const ListPrintJob&> ImprimerListeBL{"ImprimerListeBL"};
// mode, the sales representative's name or "*" for every client.
inline constexpr Target<const QString&, const QString&> ImprimerListeClients{"ImprimerListeClients"};
inline constexpr Target<const OrderStatsJob&> ImprimerStatsCommandes{"ImprimerStatsCommandes"};
}  // namespace targets

class CommandRegistry {
public:
    // Makes a window known by its class name; the factory builds (loads) one instance.
    static void addForm(const QString& form, std::function<QWidget*()> factory);
    template <typename... Args, typename F>
    static void add(Target<Args...> target, F&& procedure) {
        setProcedure(QString::fromLatin1(target.name),
                     std::any(std::function<void(Args...)>(std::forward<F>(procedure))));
    }
    static void remove(const QString& name);
    // Yes when a window or a procedure of that name is registered.
    static bool has(const QString& name);
    static QStringList names();
    // Forgets everything registered, and which windows are shared (they stay open).
    static void clear();

    // Runs a registered procedure; a missing one raises error 438.
    template <typename... Args, typename... Given>
    static void call(Target<Args...> target, Given&&... args) {
        callNamed<Args...>(QString::fromLatin1(target.name), std::forward<Given>(args)...);
    }
    // The same with the name read from a word table.
    template <typename... Args, typename... Given>
    static void callNamed(const QString& name, Given&&... args) {
        const auto* fn = std::any_cast<std::function<void(Args...)>>(&procedure(name));
        if (!fn) wrongShape(name);
        (*fn)(std::forward<Given>(args)...);
    }

    // The one shared instance of a window, loaded when first needed. A missing
    // registration raises error 438.
    static QWidget* sharedForm(const QString& form);
    // The shared instance when it is loaded now, else null.
    static QWidget* loadedForm(const QString& form);
    // A fresh instance (a new window per command).
    static QWidget* newForm(const QString& form);
    // Closes and destroys a window; a shared one is made again on next use.
    static void unloadForm(QWidget* window);

private:
    static void setProcedure(const QString& name, std::any procedure);
    static const std::any& procedure(const QString& name);
    [[noreturn]] static void wrongShape(const QString& name);
};

// Calls a public slot or invokable of a window by its name, as the original
// calls a form's procedure by name; a window without it raises error 438.
void CallByName(QWidget* window, const char* method);
void CallByName(QWidget* window, const char* method, qint32 number);
bool CallByNameBool(QWidget* window, const char* method, qint32 number);
bool CallByNameBool(QWidget* window, const char* method, const QString& text);
bool CallByNameBool(QWidget* window, const char* method, const QString& text1, const QString& text2);

}  // namespace KorvaneMain

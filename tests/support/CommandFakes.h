#pragma once
// Recording stand-ins for everything the command words reach: a window class
// that logs its loading, showing and the procedures called on it by name, and
// a recorder registered for every procedure target.
//
//   qvtest::ScopedCommandFakes fakes;   // every window and procedure of the tables
//   KorvaneMain::Exec("ajout commande");
//   EXPECT_EQ(fakes.events(), QStringList({"load:FrmCommande", "show:FrmCommande"}));
//
// Meanwhile the windows hand their commands to the real interpreter. On
// destruction the registry holds the program's own registrations again and the
// previous interpreter is put back.
#include "FakeServices.h"
#include "shell/CommandRegistry.h"
#include "shell/ShellLayer.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QTabBar;

namespace qvtest {

class FakeForm : public QWidget {
    Q_OBJECT
public:
    explicit FakeForm(const QString& name);
    QString name() const { return m_name; }

    // What Modif and Import answer; a window may also close itself in Modif
    // and in BtnModifier_Click.
    static inline bool modifAnswer = true;
    static inline bool importAnswer = true;
    static inline bool closeInModif = false;

    QTabBar* Btns;

public slots:
    void BtnModifier_Click();
    bool Modif(int id);
    void ModifCommande(int idcommande);
    void ModifProduit(int idproduit);
    bool Import(const QString& file);
    bool Import(const QString& formulaFile, const QString& workbookFile);
    void ChargerBL(int idbl);
    bool AfficherInfos(const QString& noclient);
    bool PluginExec(const QString& argument);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void log(const QString& what);
    QString m_name;
};

// The weighing terminal as a plug-in: it starts, and answers its own commands
// ("afficher" only).
class FakeTerminalForm : public FakeForm {
    Q_OBJECT
public:
    FakeTerminalForm() : FakeForm(QStringLiteral("FrmVIv200")) {}
public slots:
    QString Init() { return {}; }
};

class ScopedCommandFakes {
public:
    // withBuiltIns: the shell's own windows (FrmImport, FrmListes) stay real.
    explicit ScopedCommandFakes(bool withBuiltIns = false);
    ~ScopedCommandFakes();

    // Everything recorded, in order: "load:Frm", "show:Frm", "Frm.Method(args)",
    // "tab:Key", "call:Procedure(args)".
    QStringList& events();
    // The list jobs handed to the list procedures, in order.
    QList<KorvaneMain::ListPrintJob>& jobs();
    QList<KorvaneMain::OrderStatsJob>& statsJobs();
    // The fake windows alive now.
    QList<FakeForm*> forms() const;
    // Closes and destroys every fake window, and forgets the shared ones.
    void closeAll();
    // Registers the fakes again (after a test removed some).
    void registerAll();

private:
    KorvaneMain::ShellLayer m_interpreter;
    ScopedService<KorvaneFunctions::CommandInterpreter> m_installed{KorvaneFunctions::services::commands, &m_interpreter};
};

}  // namespace qvtest

/*
 * Fills the shared list window with the print models and handles its add and edit buttons. The
 * constructor hands three local functions to the base window as its procedures; each works on the
 * window through LstModeles. Adding and editing go through the functions of the Documents
 * namespace, then call Lister so that the list is read again from the table. The ID in column 0 of
 * a list row is the link back to its record.
 */
#include "documents/FrmModeleEtiquette.h"
#include "base/Status.h"

#include "documents/PrintModels.h"

#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "shell/WindowProcs.h"
#include "shelldb/FieldLengths.h"

#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// The fields of the entry dialog after the identifier: label, kind, length, flags.
struct Field {
    // UTF-8 text with accents, hence the fromUtf8 when the dialog is built.
    const char* label;
    int kind;
    qint16 length;
    const char* flags;
};
// The order is a contract: entry k (from 0) takes column k + 1 of the row LireModele returns and
// becomes dialog field k + 2, because the identifier holds column 0 and field 1. A field added
// here also moves the upper bound of the loop in editEntry that collects the values.
const Field kChamps[] = {
    {"Modèle", Saisie::Text, 64, "noempty"},
    {"Adresse 1", Saisie::Text, 255, "noempty"},
    {"Adresse 2", Saisie::Text, 255, ""},
    {"Adresse 3", Saisie::Text, 255, ""},
    {"Adresse 4", Saisie::Text, 255, ""},
    {"Préfixe BL", Saisie::Text, 20, ""},
    {"Fichier BL", Saisie::Text, 255, "noempty"},
    {"Image BL", Saisie::Text, 255, ""},
    {"Fichier éti vrac", Saisie::Text, 255, "noempty"},
    {"Image éti vrac", Saisie::Text, 255, ""},
    {"Fichier éti big", Saisie::Text, 255, "noempty"},
    {"Image éti big", Saisie::Text, 255, ""},
    {"Fichier éti sac", Saisie::Text, 255, "noempty"},
    {"Image éti sac", Saisie::Text, 255, ""},
    {"Options du modèle", Saisie::MultiLineText, 0, ""},
};

// A confirmation in the status bar (icon 9, five seconds).
void status(const QString& text) {
    KorvaneFunctions::StatusText(text, 9, 5000);
}

// The window's procedures.
void listEntries(FrmModeleEtiquette* w) {
    Trap("FrmModeleEtiquette.Lister", Propagate, {}, [&] {
        const QList<Documents::LigneModele> rows = Documents::ListerModeles();
        // The list keeps what it showed when the table cannot be read.
        w->LstModeles->clear();
        // With sorting on, a QTreeWidget moves items as they are inserted; off, the rows keep the
        // order ListerModeles gave them.
        w->LstModeles->setSortingEnabled(false);
        QIcon icon;
        // Image 16 is taken only if the main window exists and its image list is long enough;
        // otherwise the rows get an empty icon.
        if (FrmKorvaneMain* main = FrmKorvaneMain::instance(); main && main->ImgLstToolbar.size() > 16)
            icon = QIcon(main->ImgLstToolbar.at(16));
        for (const Documents::LigneModele& m : rows) {
            auto* item = new QTreeWidgetItem(w->LstModeles, {QString::number(m.idmodeleeti), m.nommodele, m.adresse1});
            item->setIcon(0, icon);
        }
        // Selecting the first row gives editEntry a current item straight after a fill.
        if (w->LstModeles->topLevelItemCount() > 0) w->LstModeles->setCurrentItem(w->LstModeles->topLevelItem(0));
    });
}

void addEntry(FrmModeleEtiquette* w) {
    Trap("FrmModeleEtiquette.BtnAjouter_Click", Report, {}, [&] {
        // A dismissed input box gives no value and is treated like an empty answer.
        const QString reponse =
            KorvaneFunctions::InputBox(QStringLiteral("Saisissez le nom de fichier de la nouvelle étiquette, formé seulement de lettres"))
                .value_or(QString());
        // A name longer than the table keeps is told on the list, not by the engine.
        if (!ShellDb::FitsColumn(w->LstModeles, KorvaneFunctions::CleanAccents(reponse), "modele_eti", "nommodele")) return;
        if (Documents::AjouterModele(reponse))
            status(QStringLiteral("Modèle ajouté !"));
        // Also after an empty answer; a name the table refuses leaves the list as it was.
        w->Lister();
    });
}

void editEntry(FrmModeleEtiquette* w) {
    Trap("FrmModeleEtiquette.BtnModifier_Click", Report, {}, [&] {
        const QTreeWidgetItem* item = w->LstModeles->currentItem();
        if (w->LstModeles->topLevelItemCount() == 0 || !item) return;
        // An identifier that LireModele no longer finds ends in a beep, with no dialog opened.
        const std::optional<QStringList> modele = Documents::LireModele(item->text(0).toInt());
        if (!modele) return KorvaneFunctions::DoBeep();

        Saisie dlg(w);
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, modele->at(0));
        int n = 1;
        for (const Field& c : kChamps) {
            // value() gives an empty string past the end of the row, so a short row shows blank
            // fields.
            dlg.Add(QString::fromUtf8(c.label), c.kind, modele->value(n++), c.length, QString::fromLatin1(c.flags), QVariant(), 3);
        }
        // Field 1 is the read-only identifier, so typing starts in field 2, the model's name.
        dlg.SetFocusField(dlg.Control(2));
        KorvaneFunctions::ShowModal(dlg);
        // Without a name or a first address nothing is written, even after OK; the list is still
        // read again below.
        if (dlg.OK() && !dlg.Value(2).toString().isEmpty() && !dlg.Value(3).toString().isEmpty()) {
            QStringList valeurs;
            // Fields 2 to 16 are the fifteen entries of kChamps, in the same order; the identifier
            // is passed separately.
            for (qint16 i = 2; i <= 16; ++i) valeurs << dlg.Value(i).toString();
            // The options are read line by line at CR LF.
            QString& options = valeurs.last();
            // Going through a lone LF first keeps an existing CR LF from becoming CR CR LF.
            options.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            Documents::ModifierModele(modele->at(0).toInt(), valeurs, modele);
            status(QStringLiteral("Modèle d'étiquette modifié !"));
        }
        w->Lister();
    });
}

}  // namespace

FrmModeleEtiquette::FrmModeleEtiquette(QWidget* parent)
    : ListEditWindow({"FrmModeleEtiquette", QStringLiteral("Modèles d'étiquettes"), "LstModeles",
                      {QStringLiteral("ID"), QStringLiteral("Nom du modèle"), QStringLiteral("Nom de la société")},
                      {50, 170, 240},
                      {480, 240}},
                     parent),
      LstModeles(LstListe) {
    // Models are never deleted: documents and representatives name them.
    procedures = {[this] { listEntries(this); }, [this] { addEntry(this); }, [this] { editEntry(this); }, {}};
    // Comes after the assignment of the procedures, so they are in place when the form loads.
    Form_Load();
}

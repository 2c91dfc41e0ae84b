/*
 * Reads the formulas of an Allix file against an open workbook, shows each line's percentage
 * before and after, and writes the result to a copy of the workbook. The order is fixed: Import
 * opens the workbook and finds its marked lines, ImportAllix then fills the model and the list,
 * and BtnOK_Click writes last. The lines are for reading only, so they need no guard against edit
 * signals. Reading the file again replaces the formulas but goes on using the workbook already
 * open.
 */
#include "formulas/FrmFormuleImportTarif.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/UiServices.h"
#include "shell/CommandRegistry.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

using Formulas::StatusRole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmFormuleImportTarif::FrmFormuleImportTarif(QWidget* parent) : FormulaImportFrame("FrmFormuleImportTarif", parent) {
    Ui::FrmFormuleImportTarif::setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setDesignList(makeList(QStringLiteral("LstMP")), makeList(QStringLiteral("LstMPFormule")));
    // Hidden until ImportAllix has stored a file path in its "tag" property; before that there is
    // nothing to read again.
    BtnReimportAllix->hide();

    connect(LstFormules, &QTreeWidget::itemSelectionChanged, this, &FrmFormuleImportTarif::LstFormules_ItemClick);
    connect(BtnReimportAllix, &QPushButton::clicked, this, &FrmFormuleImportTarif::BtnReimportAllix_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmFormuleImportTarif::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmFormuleImportTarif::BtnFermer_Click);
    Trap("FrmFormuleImportTarif.Form_Load", Report, {}, [&] { KorvaneMain::InitForm(this); });
}

FrmFormuleImportTarif::~FrmFormuleImportTarif() = default;

// The visible columns take 90 + 90 + 400 + 280 = 860 of the 884 pixels. The column numbers are
// also used by renderLines, which fills them in this order, and by sortOn, so all three have to
// change together.
QTreeWidget* FrmFormuleImportTarif::makeList(const QString& name) {
    auto* l = new QTreeWidget(this);
    l->setObjectName(name);
    l->setHeaderLabels({QStringLiteral("% avant"), QStringLiteral("% après"), QStringLiteral("MP"), QStringLiteral("Code MP Allix"),
                        QString(), QString()});
    l->setRootIsDecorated(false);
    l->setGeometry(8, LinesTop, 884, 300);
    l->setColumnWidth(0, 90);
    l->setColumnWidth(1, 90);
    l->setColumnWidth(2, 400);
    l->setColumnWidth(3, 280);
    l->setColumnHidden(4, true);  // the sort keys
    l->setColumnHidden(5, true);
    l->hide();
    connect(l->header(), &QHeaderView::sectionClicked, this, &FrmFormuleImportTarif::sortOn);
    return l;
}

// Each condition is tested before ImportAllix touches the list, so a refusal leaves the rows as
// they are. The two refusals about the workbook show a message; a file that is not recognised only
// returns false.
bool FrmFormuleImportTarif::Import(const QString& file, const QString& workbook) {
    return Trap("FrmFormuleImportTarif.Import", Propagate, {file, workbook}, [&] {
        if (Formulas::ClasseurTarif::EstClasseurBinaire(workbook)) {
            KorvaneFunctions::MsgBox(QStringLiteral("Le classeur ") + QFileInfo(workbook).fileName() +
                           QStringLiteral(" est au format Excel 97-2003 (.xls), qui ne peut pas être lu.\r\n"
                                          "Enregistrez-le dans Excel au format .xlsx ou .xlsm, puis choisissez ce fichier."),
                       KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK);
            return false;
        }
        m_workbook.Ouvrir(workbook);
        // Kept because BtnOK_Click derives the name of the copy from it.
        m_workbookPath = workbook;
        if (!m_model.TrouverLignesMP()) {
            KorvaneFunctions::MsgBox(Formulas::MessageMarqueurs(), KorvaneFunctions::MsgIcon::None, KorvaneFunctions::MsgButtons::OK);
            return false;
        }
        QFile in;
        Formulas::Ouvrir(in, file);
        if (!Formulas::EstFichierAllix(in)) return false;
        // ImportAllix opens the file itself from its path, as it must when BtnReimportAllix calls
        // it, so this handle is closed first.
        in.close();
        return ImportAllix(file);
    });
}

// Relies on a workbook opened earlier by Import. The path stored on the button lets the same file
// be read again after it has changed.
bool FrmFormuleImportTarif::ImportAllix(const QString& file) {
    return Trap("FrmFormuleImportTarif.ImportAllix", Propagate, {file}, [&] {
        setWindowTitle(QStringLiteral("Import de formules pour tarification depuis Allix"));
        BtnReimportAllix->show();
        BtnReimportAllix->setProperty("tag", file);
        QFile in;
        Formulas::Ouvrir(in, file);
        // The file is read completely before the list is cleared, so an exception thrown while
        // opening or reading it leaves the former rows in place.
        const QList<Formulas::AllixFormule> read = Formulas::LireAllix(in, QFileInfo(file).fileName());
        LstFormules->clear();
        forgetLines();
        m_model.Lire(read);
        // The row is added before render, because renderFormula looks it up and does not create
        // it. All ticks start empty, also when the file is read again.
        for (int i = 1; i <= m_model.formules.size(); ++i) {
            auto* item = new QTreeWidgetItem(LstFormules);
            item->setCheckState(0, Qt::Unchecked);
            render(i);
        }
        LstMP->show();
        return true;
    });
}

void FrmFormuleImportTarif::renderFormula(int index) {
    const Formulas::FormuleTarif& f = m_model.formules[index - 1];
    QTreeWidgetItem* item = LstFormules->topLevelItem(index - 1);
    const QStringList texts{f.code, f.nom, f.corresp, f.total, f.dateHeure};
    for (int c = 0; c < texts.size(); ++c) item->setText(c, texts[c]);
    // A colonne of 0 is stored as an empty value, so a formula without a column can be told from
    // one that has a number.
    item->setData(0, KorvaneMain::TagRole, f.colonne == 0 ? QVariant() : QVariant(f.colonne));
    item->setData(0, StatusRole, f.statut);
    item->setIcon(0, Formulas::StatusPicture(f.statut));
    item->setToolTip(0, f.infobulle);
}

void FrmFormuleImportTarif::renderLines(int index, QTreeWidget* l) {
    const Formulas::FormuleTarif& f = m_model.formules[index - 1];
    l->clear();
    for (const Formulas::LigneTarif& line : f.lignes) {
        auto* row = new QTreeWidgetItem(l, {line.avant, line.apres, line.nommp, line.codeAllix, line.cle1, line.cle2});
        row->setData(0, KorvaneMain::TagRole, line.tag);
        row->setData(0, StatusRole, line.icone);
        row->setIcon(0, Formulas::StatusPicture(line.icone));
        // Columns 0, 1 and 2 each have their own bold flag; the hidden keys and the Allix code
        // keep the normal font.
        for (auto [column, bold] : {std::pair{0, line.grasAvant}, {1, line.grasApres}, {2, line.grasMP}}) {
            QFont font = row->font(column);
            font.setBold(bold);
            row->setFont(column, font);
        }
    }
}

void FrmFormuleImportTarif::LstFormules_ItemClick() {
    Trap("FrmFormuleImportTarif.LstFormules_ItemClick", Report, {}, [&] {
        // Without a selection 0 comes back, and the lines on display stay.
        if (const int f = selectedFormula()) showLinesOf(f);
    });
}

// "% avant" and "% après" sort on their hidden keys; every list alike.
void FrmFormuleImportTarif::sortOn(int column) {
    // A click on "% après" arrives as 1, becomes 5 and compares cle2; one on "% avant" becomes 4
    // and compares cle1. Columns 2 and 3 keep their number and compare the text shown.
    const int on = column == 0 ? 4 : column == 1 ? 5 : column;
    auto field = [on](const Formulas::LigneTarif& l) {
        switch (on) {
        case 2: return l.nommp;
        case 3: return l.codeAllix;
        case 4: return l.cle1;
        default: return l.cle2;
        }
    };
    syncChecks(m_model);
    sortLines(m_model, on, field);
}

void FrmFormuleImportTarif::BtnReimportAllix_Click() {
    Trap("FrmFormuleImportTarif.BtnReimportAllix_Click", Report, {}, [&] { ImportAllix(BtnReimportAllix->property("tag").toString()); });
}

// Stops without writing when importAsked refuses. The window stays open after a run, so the file
// can be read again or other formulas ticked.
void FrmFormuleImportTarif::BtnOK_Click() {
    Trap("FrmFormuleImportTarif.BtnOK_Click", Report, {}, [&] {
        if (!importAsked(m_model, QStringLiteral("Seules les formules sans erreur peuvent être importées"))) return;
        const int written = m_model.Ecrire([](const QString& message) { KorvaneFunctions::MsgBox(message, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK); },
                                           [](double p) { KorvaneFunctions::StatusProgress(p); });
        // The changes go into a copy beside the workbook, opened for the user to check and keep.
        if (written > 0) {
            m_copy = Formulas::NomCopieClasseur(m_workbookPath);
            // Saved before it is opened, since the program that shows the copy reads it from disk.
            // When nothing was written, no copy is made and importEnded still runs.
            m_workbook.EnregistrerSous(m_copy);
            KorvaneFunctions::SysShell().open(m_copy);
        }
        importEnded();
    });
}

// Writes nothing itself; a copy saved by BtnOK_Click stays on disk.
void FrmFormuleImportTarif::BtnFermer_Click() { KorvaneMain::CommandRegistry::unloadForm(this); }

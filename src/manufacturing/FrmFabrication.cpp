/*
 * Runs the window in which one manufacturing batch is entered, loaded, checked and saved.
 * windowContent gathers the controls and the frames' lists into one FabFenetre, which feeds both
 * the enabling rules in ActiverControles and the save in Enreg. A successful save reloads the
 * batch through Modif, so code that prints or closes afterwards works on the stored batch and its
 * key. NouvelleFab and Verrouille are the state shared by these steps and must be right before
 * ActiverControles or Enreg runs. The three frames receive the window as their host, and
 * FormulesChanged passes a change of formulas on to the composition.
 */
#include "manufacturing/FrmFabrication.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Status.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchDestinations.h"
#include "manufacturing/BatchRecord.h"
#include "manufacturing/Conformity.h"
#include "manufacturing/FabricationCompoFrame.h"
#include "manufacturing/FabricationDestinationsFrame.h"
#include "manufacturing/FabricationFormulesFrame.h"
#include "manufacturing/FrmSuppr.h"
#include "manufacturing/OrderLineComposition.h"
#include "shell/TypedWork.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>

using KorvaneFunctions::DebugFab;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace KorvaneData;
using namespace Manufacturing;
using KorvaneFunctions::TypedWholeOrZero;

// setupUi has to come first because the frames fill group boxes it creates, and Form_Load needs
// all three frames. m_work is still null while Form_Load runs, so nothing reached from there may
// use it.
FrmFabrication::FrmFabrication(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    // Qt deletes the window once it has closed, so whatever is needed after closeWindow must be
    // copied before, as BtnOKBF_Click does with the batch number.
    setAttribute(Qt::WA_DeleteOnClose);
    m_formules = new FabricationFormulesFrame(*this, FrameFormules);
    m_compo = new FabricationCompoFrame(*this, FrameCompo);
    m_destinations = new FabricationDestinationsFrame(*this, FrameDest);
    setTabOrderAcrossFrames();
    // The number is shown, never typed: greyed, yet its text stays selectable.
    KorvaneMain::DisableField(TxtNoInt);
    TxtNoInt->setEnabled(true);
    ShellDb::LimitFields(FrameEntete, {{"TxtDesignation", "fab", "nomfab"},
                                           {"CmbNomTechnicien", "fab", "nomtechnicien"},
                                           {"CmbSortie", "fab", "siloattente"}});

    connect(BtnOK, &QPushButton::clicked, this, &FrmFabrication::BtnOK_Click);
    connect(BtnOKBF, &QPushButton::clicked, this, &FrmFabrication::BtnOKBF_Click);
    connect(BtnOKStock, &QPushButton::clicked, this, &FrmFabrication::BtnOKStock_Click);
    connect(BtnAutres, &QPushButton::clicked, this, &FrmFabrication::BtnAutres_Click);
    connect(BtnEffacer, &QPushButton::clicked, this, &FrmFabrication::BtnEffacer_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmFabrication::BtnModifier_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmFabrication::BtnFermer_Click);
    connect(CmdApercuBon, &QAction::triggered, this, &FrmFabrication::CmdApercuBon_Click);
    connect(CmdBonPesee, &QAction::triggered, this, &FrmFabrication::CmdBonPesee_Click);
    connect(CmdSansLivraison, &QAction::triggered, this, &FrmFabrication::CmdSansLivraison_Click);
    connect(CmdRenvoiIDe, &QAction::triggered, this, &FrmFabrication::CmdRenvoiIDe_Click);
    TxtDesignation->installEventFilter(this);
    Form_Load();
    m_work = new KorvaneMain::TypedWork(this);
}

// Tab goes from the header through the formulas, the composition and the
// destinations to the buttons, as it did when the window was one form: the
// frames are built after the window's own controls.
void FrmFabrication::setTabOrderAcrossFrames() {
    // The chain starts at the last destination button, and each button is placed after the one
    // before it, so previous must move on at every turn: BtnChangeQuantite, BtnOK, BtnOKBF and so
    // on.
    QWidget* previous = m_destinations->BtnChangeQuantite;
    for (QWidget* w : {BtnOK, BtnOKBF, BtnOKStock, BtnAutres, BtnEffacer, BtnModifier, BtnFermer}) {
        setTabOrder(previous, w);
        previous = w;
    }
}

void FrmFabrication::Form_Load() {
    Trap("FrmFabrication.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        NouvelleFab = true;
        const QDateTime now = KorvaneFunctions::SysClock().now();
        // Rebuilding the time from hour and minute drops the seconds: 14:37:52 is shown as
        // 14:37:00.
        DtpDateHeure->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        ShellDb::FillCombo(CmbNomTechnicien, GetList(QStringLiteral("Techniciens")));
        ShellDb::FillCombo(CmbSortie, GetList(QStringLiteral("Silos attente")));
        // The mill's formulas are read when the user first reaches the box.
        ShellDb::FillComboWhenReached(m_formules->CmbFormule, GetFormuleLongestNames(false, false, KorvaneMain::ManyEntries),
                                      [] { return GetFormuleList(false, false); });
        // Blanked after the filling, because a Qt combo box can make its first entry current when
        // entries arrive; a new batch would then carry a technician, silo or formula nobody chose.
        CmbNomTechnicien->setEditText(QString());
        CmbSortie->setEditText(QString());
        m_formules->CmbFormule->setEditText(QString());
        CmbNettMel->clear();
        // Added ahead of the entries of GetNettoyageList so that index 0 is this one. Modif, Enreg
        // and BtnEffacer_Click select index 0 as their fallback and depend on that position.
        CmbNettMel->addItem(NettoyageAucun);
        ShellDb::FillCombo(CmbNettMel, GetNettoyageList(), false);
        CmbNettMel->setCurrentIndex(0);
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->SetID(GetDepotDefaultID());
        m_compo->ShowDebugColumns(DebugFab);
        ActiverControles();
        m_compo->Calc();
    });
}

void FrmFabrication::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown many times, and the flag keeps the signal from being connected again
    // at each one. The constructor is too early for this, since the MDI subwindow becomes the
    // parent only after the window has been built.
    if (!m_frameConnected) {
        m_frameConnected = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
                // Only the new state is tested, so restoring the window does nothing here. The
                // zero timer lets Qt finish the state change before Form_Resize runs, and naming
                // this as its context cancels the call if the window is destroyed first.
                if (now & Qt::WindowMinimized) QTimer::singleShot(0, this, &FrmFabrication::Form_Resize);
            });
    }
    Form_Activate();
}

bool FrmFabrication::event(QEvent* event) {
    // The window's own handling first: an activation repaints it when the
    // palette differs, and Form_Activate processes events (a paint) itself.
    const bool done = QWidget::event(event);
    // An activation that arrives before the window is visible is skipped, because showEvent calls
    // Form_Activate itself.
    if (event->type() == QEvent::WindowActivate && isVisible()) {
        Form_Activate();
        // Qt drops the selection of a field without focus on activation,
        // which now came before the quantity was selected.
        if (!TxtQuantite->hasFocus()) TxtQuantite->deselect();
    }
    return done;
}

void FrmFabrication::Form_Activate() {
    Trap("FrmFabrication.Form_Activate", Report, {}, [&] {
        // For an unsaved batch the number is read again at each activation and stays provisional:
        // after the save, Modif shows the key that EnregistrerFab returned. A stored batch keeps
        // its own number.
        if (NouvelleFab) TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement(QStringLiteral("fab"), QStringLiteral("idfab"))));
        KorvaneMain::SelectAllText(TxtQuantite, true);
    });
}

void FrmFabrication::Form_Resize() {
    Trap("FrmFabrication.Form_Resize", Report, {}, [&] {
        // An empty designation leaves the plain label; with "Porc 25" it becomes "Fabrication :
        // Porc 25".
        QString label = QStringLiteral("Fabrication");
        if (!TxtDesignation->text().isEmpty()) label += QStringLiteral(" : ") + TxtDesignation->text();
        KorvaneMain::SaveWindow(this, label);
    });
}

bool FrmFabrication::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed, then handed to the base class, so the field still receives its
    // focus normally.
    if (event->type() == QEvent::FocusIn && watched == TxtDesignation) KorvaneMain::SelectAllText(TxtDesignation);
    return QWidget::eventFilter(watched, event);
}

void FrmFabrication::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Adding a formula takes precedence over saving while the formulas frame claims the key.
        // Both Enter keys end here even when BtnOK is disabled, so the key goes no further up.
        if (m_formules->EnterAddsFormula()) m_formules->BtnAjoutFormule_Click();
        else if (BtnOK->isEnabled()) BtnOK->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- The batch as the frames reach it ----------------------------------------------

FabFenetre FrmFabrication::windowContent() const {
    // The quantity and the designation are copied as typed, without checking, so that the save can
    // judge them and name the field at fault. Calling this has no effect on the window.
    FabFenetre f;
    f.idfab = TypedWholeOrZero(TxtNoInt->text());
    f.quantite = TxtQuantite->text();
    f.designation = TxtDesignation->text();
    f.technicien = CmbNomTechnicien->currentText();
    f.nettoyage = CmbNettMel->currentText();
    f.sortie = CmbSortie->currentText();
    f.dateHeure = DtpDateHeure->dateTime();
    f.iddepot = CmbDepot->GetID();
    f.formules = m_formules->Rows();
    f.compo = m_compo->Rows();
    return f;
}

qint32 FrmFabrication::BatchNumber() const { return TypedWholeOrZero(TxtNoInt->text()); }
// An entry that is not a whole number counts as 0, which lets the composition be worked out while
// the field is empty or half typed. Callers that must refuse such an entry use QuantityIsValid
// instead.
qint32 FrmFabrication::BatchQuantity() const { return KorvaneFunctions::WholeEntry(TxtQuantite->text()).value_or(0); }
bool FrmFabrication::Locked() const { return Verrouille; }

bool FrmFabrication::QuantityIsValid() {
    // On a bad entry the message is shown from here, so a caller only has to stop when it gets
    // false.
    if (KorvaneFunctions::WholeEntry(TxtQuantite->text())) return true;
    KorvaneMain::ErreurPerso(TxtQuantite, KorvaneFunctions::TypedRefusalText(QStringLiteral("Quantité"), QStringLiteral("un nombre entier de kilogrammes"),
                                                                              TxtQuantite->text()));
    return false;
}

void FrmFabrication::FormulesChanged() {
    // The composition is rebuilt before ActiverControles because the rules read its rows through
    // windowContent, and Calc comes last so that it works on the new rows.
    const FormuleListe f = m_formules->Rows();
    m_compo->Compose(f, BatchQuantity());
    ActiverControles();
    m_compo->Calc();
    const qint32 s = SommePartsFormules(f);
    // Proposes the share still to be given: formulas of 60 and 25 add up to 85, so 15 is shown,
    // and a full 100 shows 0. Above 100 the field is left as it is, which avoids proposing a
    // negative share.
    if (s <= 100) m_formules->TxtPourcent->setText(QString::number(100 - s));
    // The designation follows the formulas and replaces what was typed there; a locked batch keeps
    // its text.
    if (!Verrouille) TxtDesignation->setText(GetFormuleDesignation(f));
    // ActiverControles may just have disabled the formula box, and a disabled field cannot take
    // the focus. It then goes to BtnOK, ready for the save.
    if (m_formules->CmbFormule->isEnabled()) KorvaneMain::SelectAllText(m_formules->CmbFormule, true);
    else BtnOK->setFocus();
}

// ---- Loading ---------------------------------------------------------------------

void FrmFabrication::Modif(int idfab) {
    // Loads a stored batch into the window, for BtnModifier_Click and also for Enreg, which shows
    // the batch again as it was stored. If ChargerFab finds nothing, it beeps and returns before
    // any field or flag has changed.
    Trap("FrmFabrication.Modif", Propagate, {idfab}, [&] {
        const std::optional<FabChargee> c = ChargerFab(idfab);
        if (!c) {
            KorvaneFunctions::DoBeep();
            return;
        }
        NouvelleFab = false;
        Verrouille = false;
        m_destinations->QuantiteAffectee = 0;
        const FabFenetre& f = c->fab;
        TxtNoInt->setText(QString::number(f.idfab));
        TxtQuantite->setText(f.quantite);
        CmbNomTechnicien->setEditText(f.technicien);
        // A batch without depot shows none selected.
        if (f.iddepot.isEmpty() || !CmbDepot->SetID(f.iddepot)) CmbDepot->Combo()->setCurrentIndex(-1);
        // Index 0 is set first so that a stored cleaning text absent from the list shows the
        // fallback entry rather than the one left by the previous batch.
        CmbNettMel->setCurrentIndex(0);
        if (const int i = CmbNettMel->findText(f.nettoyage); i >= 0) CmbNettMel->setCurrentIndex(i);
        CmbSortie->setEditText(f.sortie);
        DtpDateHeure->setDateTime(f.dateHeure);
        // The real lock is set before the lists are shown and before ActiverControles, which takes
        // it into account; the frames can also read it through Locked.
        Verrouille = c->verrouillee;
        m_formules->Show(f.formules);
        m_compo->Show(f.compo);
        m_destinations->ListerDest(idfab);
        ActiverControles();
        // Written after the lists are filled, so the stored designation is the one that remains.
        TxtDesignation->setText(f.designation);
        m_compo->Calc();
        // Comes once everything is filled in, so that loaded values are not taken for typing when
        // BtnFermer_Click asks whether the window may close.
        m_work->Saved();
    });
}

void FrmFabrication::BtnModifier_Click() {
    const std::optional<qint32> n =
        KorvaneFunctions::InputRecordNumber(QStringLiteral("Entrez le numéro de fabrication :"), QStringLiteral("Modification de fabrication"));
    // Without a number nothing is loaded and the batch on screen stays as it was. The question is
    // asked outside Trap so that the number can be passed to it as context.
    if (!n) return;
    Trap("FrmFabrication.BtnModifier_Click", Report, {*n}, [&] { Modif(*n); });
}

void FrmFabrication::BtnEffacer_Click() {
    Trap("FrmFabrication.BtnEffacer_Click", Report, {}, [&] {
        // Both flags are reset before anything else, since ActiverControles and Form_Activate
        // below depend on them: a leftover lock would keep the formulas closed, and the next
        // number is read only for a new batch.
        NouvelleFab = true;
        Verrouille = false;
        TxtQuantite->clear();
        CmbSortie->setEditText(QString());
        CmbNomTechnicien->setEditText(QString());
        TxtDesignation->clear();
        m_formules->CmbFormule->setEditText(QString());
        CmbNettMel->setCurrentIndex(0);
        const QDateTime now = KorvaneFunctions::SysClock().now();
        DtpDateHeure->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        m_formules->LstFormules->clear();
        m_compo->LstCompo->clear();
        m_destinations->LstDest->clear();
        m_destinations->QuantiteAffectee = 0;
        KorvaneMain::EnableField(m_formules->CmbFormule);
        KorvaneMain::EnableField(m_formules->TxtPourcent);
        CmbDepot->SetID(GetDepotDefaultID());
        // With no formula listed the whole share is still to be given, the same result as 100 - 0
        // in FormulesChanged.
        m_formules->TxtPourcent->setText(QStringLiteral("100"));
        ActiverControles();
        m_compo->Calc();
        // Pending events are handled first, so that Form_Activate has the last word on the
        // selection in the quantity field.
        QCoreApplication::processEvents();
        Form_Activate();
        m_work->Saved();
    });
}

// ---- Rules -------------------------------------------------------------------------

void FrmFabrication::ActiverControles() {
    // ActiverControlesFab decides and this method only applies its answer to the controls. It does
    // not follow changes by itself, so it has to be called again after any change to the formulas,
    // the composition, the destinations or the two flags.
    Trap("FrmFabrication.ActiverControles", Propagate, {}, [&] {
        FabricationFormulesFrame& fo = *m_formules;
        FabricationCompoFrame& co = *m_compo;
        FabricationDestinationsFrame& de = *m_destinations;
        qint32 somme = 0;
        // Adds up column 1 of the destinations: rows of 500 and 700 give 1200.
        for (int i = 0; i < de.LstDest->topLevelItemCount(); ++i) somme += TypedWholeOrZero(de.LstDest->topLevelItem(i)->text(1));
        const EtatFab e = ActiverControlesFab(windowContent(), Verrouille, DebugFab, somme, de.LstDest->topLevelItemCount());
        const QList<QWidget*> edition{fo.BtnAjoutFormule, fo.BtnSupprFormule, co.BtnMoins,  co.BtnPlus,
                                      co.BtnAjoutCompo,   co.BtnSupprCompo,   co.ChkALFin, co.ChkRegrouperMP};
        if (!e.editionFormules) {
            // The casts give the braced list a single pointer type, without which the loop would
            // not compile.
            for (QWidget* w : {static_cast<QWidget*>(TxtQuantite), static_cast<QWidget*>(fo.CmbFormule), static_cast<QWidget*>(fo.TxtPourcent),
                               static_cast<QWidget*>(fo.LstFormules)})
                KorvaneMain::DisableField(w);
            for (QWidget* w : edition) w->setEnabled(false);
        } else {
            // Everything is opened first, then the narrower rules below close the formula entry or
            // the quantity again. In the other order this step would undo them.
            for (QWidget* w : {static_cast<QWidget*>(fo.CmbFormule), static_cast<QWidget*>(fo.TxtPourcent), static_cast<QWidget*>(fo.LstFormules),
                               static_cast<QWidget*>(co.LstCompo)})
                KorvaneMain::EnableField(w);
            for (QWidget* w : edition) w->setEnabled(true);
            if (!e.formules) {
                KorvaneMain::DisableField(fo.CmbFormule);
                KorvaneMain::DisableField(fo.TxtPourcent);
                fo.BtnAjoutFormule->setEnabled(false);
            }
            if (e.quantite) KorvaneMain::EnableField(TxtQuantite);
            else KorvaneMain::DisableField(TxtQuantite);
        }
        // Destinations and the save without delivery need the batch's own key:
        // a new batch has none until it is stored.
        de.BtnAjoutDest->setEnabled(e.ajoutDest && !NouvelleFab);
        de.BtnSupprDest->setEnabled(e.supprDest);
        CmdSansLivraison->setEnabled(!NouvelleFab);
    });
}

// ---- Saving ------------------------------------------------------------------------

bool FrmFabrication::Enreg(bool sortieStock, bool sansLivraison) {
    return Trap("FrmFabrication.Enreg", Propagate, {TxtNoInt->text()}, [&] {
        // A combo box without a current entry yields an empty text, so the fallback entry is
        // selected before the content is read.
        if (CmbNettMel->currentIndex() < 0) CmbNettMel->setCurrentIndex(0);
        FabFenetre f = windowContent();
        const EnregFab r = EnregistrerFab(f, NouvelleFab, Verrouille, DebugFab, sortieStock, sansLivraison);
        QTreeWidget* lstCompo = m_compo->LstCompo;
        // The tags held in f after the save attempt go back to the rows by position, stopping at
        // the shorter list. This comes before the error check, so a refused save updates the rows
        // as well.
        for (int i = 0; i < f.compo.lignes.size() && i < lstCompo->topLevelItemCount(); ++i)
            lstCompo->topLevelItem(i)->setData(0, KorvaneMain::TagRole, f.compo.lignes.at(i).tag);
        if (r.erreur) {
            // Each refusal is tied to the control that shows the value; any field other than these
            // three points to the composition list. The shares are reported on the list of
            // formulas, not on the entry box.
            QWidget* champ = r.erreur->champ == ChampFab::Quantite      ? static_cast<QWidget*>(TxtQuantite)
                             : r.erreur->champ == ChampFab::Designation ? static_cast<QWidget*>(TxtDesignation)
                             : r.erreur->champ == ChampFab::Pourcent    ? static_cast<QWidget*>(m_formules->LstFormules)
                                                                        : static_cast<QWidget*>(lstCompo);
            switch (r.erreur->genre) {
            case GenreErreurFab::Invalide: KorvaneMain::ErreurInvalide(champ, r.erreur->label); break;
            case GenreErreurFab::NonRenseigne: KorvaneMain::Erreur(champ, r.erreur->label); break;
            case GenreErreurFab::ListeVide: KorvaneMain::ErreurListe(champ, r.erreur->label); break;
            }
            return false;
        }
        // The window now holds the batch as stored, under the key the save obtained.
        Modif(r.idfab);
        // The save itself has succeeded, hence the true returned below. The message comes after
        // the reload, so the user already sees the formulas and materials that were kept.
        if (r.verrouilleeEntreTemps)
            KorvaneFunctions::MsgBox(QStringLiteral("Cette fabrication a été pesée ou sortie du stock depuis son ouverture : "
                                      "ses formules et ses matières premières n'ont pas été remplacées."),
                       KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Fabrication"));
        KorvaneFunctions::StatusText(QStringLiteral("Fabrication enregistrée !"), 1, 5000);
        return true;
    });
}

void FrmFabrication::closeWindow() { KorvaneMain::FormFrame(this)->close(); }

void FrmFabrication::printSheet(qint32 idfab, const QString& mode, bool pesee) {
    if (KorvaneMain::Available(QStringLiteral("ImprimerBonFabrication")))
        KorvaneMain::CommandRegistry::call(KorvaneMain::targets::ImprimerBonFabrication, idfab, mode, pesee);
}

void FrmFabrication::BtnOK_Click() {
    Trap("FrmFabrication.BtnOK_Click", Report, {}, [&] {
        // Remembered before saving, because Modif sets NouvelleFab to false inside a successful
        // Enreg. A new batch leaves an empty window for the next one, while a stored batch closes
        // it.
        const bool nouvelle = NouvelleFab;
        if (!Enreg()) return;
        if (nouvelle) BtnEffacer_Click();
        else closeWindow();
    });
}

void FrmFabrication::BtnOKBF_Click() {
    Trap("FrmFabrication.BtnOKBF_Click", Report, {}, [&] {
        if (!Enreg()) return;
        // Read after the save, when the field holds the stored key, and before the close, after
        // which the window must no longer be used.
        const qint32 idfab = BatchNumber();
        closeWindow();
        printSheet(idfab, QStringLiteral("P"), false);
    });
}

void FrmFabrication::BtnOKStock_Click() {
    Trap("FrmFabrication.BtnOKStock_Click", Report, {}, [&] {
        if (!Enreg(true)) return;
        closeWindow();
    });
}

void FrmFabrication::CmdApercuBon_Click() {
    Trap("FrmFabrication.CmdApercuBon_Click", Report, {}, [&] {
        // The window stays open on the batch just stored, so a second click saves that same batch
        // instead of creating another.
        if (Enreg()) printSheet(BatchNumber(), QStringLiteral("A"), false);
    });
}

void FrmFabrication::CmdBonPesee_Click() {
    Trap("FrmFabrication.CmdBonPesee_Click", Report, {}, [&] {
        if (Enreg()) printSheet(BatchNumber(), QStringLiteral("A"), true);
    });
}

void FrmFabrication::CmdSansLivraison_Click() {
    Trap("FrmFabrication.CmdSansLivraison_Click", Report, {}, [&] {
        // The command is disabled for a new batch, and this check keeps the rule if the slot is
        // called in another way.
        if (NouvelleFab) return;
        // The batch saved and kept at the mill in one commit.
        if (!Enreg(false, true)) return;
        closeWindow();
    });
}

void FrmFabrication::CmdRenvoiIDe_Click() {
    Trap("FrmFabrication.CmdRenvoiIDe_Click", Report, {}, [&] { RenvoyerSurIDe(BatchNumber()); });
}

void FrmFabrication::BtnAutres_Click() {
    // The menu opens at the button's lower left corner, converted to screen coordinates as popup
    // expects.
    MnuAutres->popup(BtnAutres->mapToGlobal(QPoint(0, BtnAutres->height())));
}

void FrmFabrication::BtnFermer_Click() {
    // The other slots close without asking because they follow a successful save, which has
    // already called Saved.
    if (m_work->MayClose()) closeWindow();
}

namespace Manufacturing {

void InstallManufacturingWindows() {
    // The registry receives functions that build the windows, so none is created here. This one is
    // built without a parent, which is why showEvent looks for the subwindow later.
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmFabrication"), [] { return new FrmFabrication; });
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmSuppr"), [] { return new FrmSuppr; });
    InstallConformityCommands();
}

}  // namespace Manufacturing

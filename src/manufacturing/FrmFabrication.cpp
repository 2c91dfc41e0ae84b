#include "manufacturing/FrmFabrication.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/BatchDestinations.h"
#include "manufacturing/BatchRecord.h"
#include "manufacturing/Conformity.h"
#include "manufacturing/FrmFabricationDest.h"
#include "manufacturing/FrmFabricationMP.h"
#include "manufacturing/FrmSuppr.h"
#include "shell/CommandRegistry.h"
#include "shell/DeclaredLists.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/ListUtils.h"
#include "shell/Saisie.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbCommands.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"
#include "stock/StockConsumption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneAppConfig::DebugFab;
using KorvaneFunctions::Decimales;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using namespace KorvaneAppData;
using KorvaneFunctions::TypedWholeOrZero;

namespace {

constexpr int NoSuchRecord = 3021;
const QString CleProduit = QStringLiteral("produit");

bool numerique(const QString& t) { return Compat::IsNumeric(Decimales(t)); }

// The composition's columns after the cell.
constexpr int ColPesee = 4;
constexpr int ColID = 5;
constexpr int ColStock = 6;
constexpr int ColSource = 7;

}  // namespace

FrmFabrication::FrmFabrication(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    qv::ApplyColumnWidths(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The number is shown, never typed: greyed, yet its text stays selectable.
    KorvaneMain::DisableField(TxtNoInt);
    TxtNoInt->setEnabled(true);
    KorvaneMain::LimitFields(FrameEntete, {{"TxtDesignation", "fab", "nomfab"},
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
    connect(CmdDestProduit, &QAction::triggered, this, &FrmFabrication::CmdDestProduit_Click);
    connect(CmdDestProduitID, &QAction::triggered, this, &FrmFabrication::CmdDestProduitID_Click);
    connect(BtnChangeQuantite, &QPushButton::clicked, this, &FrmFabrication::BtnChangeQuantite_Click);
    connect(BtnAjoutFormule, &QPushButton::clicked, this, &FrmFabrication::BtnAjoutFormule_Click);
    connect(BtnSupprFormule, &QPushButton::clicked, this, &FrmFabrication::BtnSupprFormule_Click);
    connect(BtnAjoutCompo, &QPushButton::clicked, this, &FrmFabrication::BtnAjoutCompo_Click);
    connect(BtnSupprCompo, &QPushButton::clicked, this, &FrmFabrication::BtnSupprCompo_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FrmFabrication::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FrmFabrication::BtnMoins_Click);
    connect(LstCompo, &QTreeWidget::itemDoubleClicked, this, &FrmFabrication::LstCompo_DblClick);
    connect(BtnAjoutDest, &QPushButton::clicked, this, &FrmFabrication::BtnAjoutDest_Click);
    connect(BtnSupprDest, &QPushButton::clicked, this, &FrmFabrication::BtnSupprDest_Click);
    connect(LstDest, &QTreeWidget::itemDoubleClicked, this, &FrmFabrication::LstDest_DblClick);
    for (QWidget* w : {static_cast<QWidget*>(CmbFormule), static_cast<QWidget*>(TxtPourcent), static_cast<QWidget*>(TxtDesignation)})
        w->installEventFilter(this);
    Form_Load();
}

void FrmFabrication::Form_Load() {
    Trap("FrmFabrication.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        NouvelleFab = true;
        const QDateTime now = qv::SysClock().now();
        DtpDateHeure->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        KorvaneAppConfig::FillCombo(CmbNomTechnicien, GetList(QStringLiteral("Techniciens")));
        KorvaneAppConfig::FillCombo(CmbSortie, GetList(QStringLiteral("Silos attente")));
        KorvaneAppConfig::FillCombo(CmbFormule, GetFormuleList(false, false));
        CmbNomTechnicien->setEditText(QString());
        CmbSortie->setEditText(QString());
        CmbFormule->setEditText(QString());
        CmbNettMel->clear();
        CmbNettMel->addItem(NettoyageAucun);
        KorvaneAppConfig::FillCombo(CmbNettMel, GetNettoyageList(), false);
        CmbNettMel->setCurrentIndex(0);
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->SetID(GetDepotDefaultID());
        LstCompo->setColumnHidden(ColID, !DebugFab);
        LstCompo->setColumnHidden(ColSource, !DebugFab);
        LstCompo->setColumnHidden(ColStock, true);
        if (DebugFab) {
            LstCompo->setColumnWidth(ColID, 80);
            LstCompo->setColumnWidth(ColSource, 50);
        }
        ActiverControles();
        Calc();
    });
}

void FrmFabrication::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_frameConnected) {
        m_frameConnected = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
                if (now & Qt::WindowMinimized) QTimer::singleShot(0, this, &FrmFabrication::Form_Resize);
            });
    }
    Form_Activate();
}

bool FrmFabrication::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isVisible()) Form_Activate();
    return QWidget::event(event);
}

void FrmFabrication::Form_Activate() {
    Trap("FrmFabrication.Form_Activate", Report, {}, [&] {
        if (NouvelleFab) TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement(QStringLiteral("fab"), QStringLiteral("idfab"))));
        KorvaneMain::SelectAllText(TxtQuantite, true);
    });
}

void FrmFabrication::Form_Resize() {
    Trap("FrmFabrication.Form_Resize", Report, {}, [&] {
        QString label = QStringLiteral("Fabrication");
        if (!TxtDesignation->text().isEmpty()) label += QStringLiteral(" : ") + TxtDesignation->text();
        KorvaneMain::SaveWindow(this, label);
    });
}

bool FrmFabrication::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == CmbFormule || watched == TxtPourcent) {
            m_formuleParDefaut = true;
            KorvaneMain::SelectAllText(static_cast<QWidget*>(watched));
        } else if (watched == TxtDesignation) {
            KorvaneMain::SelectAllText(TxtDesignation);
        }
    } else if (event->type() == QEvent::FocusOut && (watched == CmbFormule || watched == TxtPourcent)) {
        // From the formula to its share Enter still adds the formula.
        const QWidget* vers = QApplication::focusWidget();
        if (!(watched == CmbFormule && vers == TxtPourcent)) m_formuleParDefaut = false;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmFabrication::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_formuleParDefaut) BtnAjoutFormule_Click();
        else if (BtnOK->isEnabled()) BtnOK->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Reading and showing the lists -------------------------------------------

FormuleListe FrmFabrication::formules() const {
    FormuleListe f{2, {}};
    for (int i = 0; i < LstFormules->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = LstFormules->topLevelItem(i);
        f.lignes.append(FormuleLigne{r->text(0), r->data(0, KorvaneFunctions::TagRole).toString(), r->text(1), {}, {}});
    }
    return f;
}

CompoListe FrmFabrication::compo() const {
    CompoListe c{8, {}};
    for (int i = 0; i < LstCompo->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = LstCompo->topLevelItem(i);
        c.lignes.append(CompoLigne{r->text(0), r->data(0, KorvaneFunctions::TagRole).toString(), r->text(1), r->text(2), r->text(3),
                                   {r->text(ColPesee), r->text(ColID), r->text(ColStock), r->text(ColSource)}, false});
    }
    return c;
}

void FrmFabrication::montrerFormules(const FormuleListe& f) {
    LstFormules->clear();
    for (const FormuleLigne& l : f.lignes) {
        auto* r = new QTreeWidgetItem(LstFormules, {l.nom, l.pourcent});
        r->setData(0, KorvaneFunctions::TagRole, l.tag);
        r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void FrmFabrication::montrerCompo(const CompoListe& c) {
    LstCompo->clear();
    for (const CompoLigne& l : c.lignes) {
        QStringList cells{l.nom, l.pourcent, l.quantite, l.cellule};
        for (int i = 0; i < 4; ++i) cells << (i < l.autres.size() ? l.autres.at(i) : QString());
        auto* r = new QTreeWidgetItem(LstCompo, cells);
        r->setData(0, KorvaneFunctions::TagRole, l.tag);
        for (int col : {1, 2, ColPesee}) r->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    }
}

FabFenetre FrmFabrication::fenetre() const {
    FabFenetre f;
    f.idfab = TypedWholeOrZero(TxtNoInt->text());
    f.quantite = TxtQuantite->text();
    f.designation = TxtDesignation->text();
    f.technicien = CmbNomTechnicien->currentText();
    f.nettoyage = CmbNettMel->currentText();
    f.sortie = CmbSortie->currentText();
    f.dateHeure = DtpDateHeure->dateTime();
    f.iddepot = CmbDepot->GetID();
    f.formules = formules();
    f.compo = compo();
    return f;
}

qint32 FrmFabrication::numero() const { return TypedWholeOrZero(TxtNoInt->text()); }
qint32 FrmFabrication::quantite() const { return TypedWholeOrZero(TxtQuantite->text()); }

// ---- Loading ---------------------------------------------------------------------

void FrmFabrication::Modif(int idfab) {
    Trap("FrmFabrication.Modif", Propagate, {idfab}, [&] {
        const std::optional<FabChargee> c = ChargerFab(idfab);
        if (!c) {
            KorvaneFunctions::DoBeep();
            return;
        }
        NouvelleFab = false;
        Verrouille = false;
        QuantiteAffectee = 0;
        const FabFenetre& f = c->fab;
        TxtNoInt->setText(QString::number(f.idfab));
        TxtQuantite->setText(f.quantite);
        CmbNomTechnicien->setEditText(f.technicien);
        // A batch without depot shows none selected.
        if (f.iddepot.isEmpty() || !CmbDepot->SetID(f.iddepot)) CmbDepot->Combo()->setCurrentIndex(-1);
        CmbNettMel->setCurrentIndex(0);
        if (const int i = CmbNettMel->findText(f.nettoyage); i >= 0) CmbNettMel->setCurrentIndex(i);
        CmbSortie->setEditText(f.sortie);
        DtpDateHeure->setDateTime(f.dateHeure);
        Verrouille = c->verrouillee;
        montrerFormules(f.formules);
        montrerCompo(f.compo);
        ListerDest(idfab);
        ActiverControles();
        TxtDesignation->setText(f.designation);
        Calc();
    });
}

void FrmFabrication::BtnModifier_Click() {
    const std::optional<QString> n =
        qv::InputBox(QStringLiteral("Entrez le numéro de fabrication :"), QStringLiteral("Modification de fabrication"));
    if (!n || !Compat::IsNumeric(*n)) return;
    Trap("FrmFabrication.BtnModifier_Click", Report, {*n}, [&] { Modif(Compat::CLng(*n)); });
}

void FrmFabrication::BtnEffacer_Click() {
    Trap("FrmFabrication.BtnEffacer_Click", Report, {}, [&] {
        NouvelleFab = true;
        Verrouille = false;
        TxtQuantite->clear();
        CmbSortie->setEditText(QString());
        CmbNomTechnicien->setEditText(QString());
        TxtDesignation->clear();
        CmbFormule->setEditText(QString());
        CmbNettMel->setCurrentIndex(0);
        const QDateTime now = qv::SysClock().now();
        DtpDateHeure->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        LstFormules->clear();
        LstCompo->clear();
        LstDest->clear();
        QuantiteAffectee = 0;
        KorvaneMain::EnableField(CmbFormule);
        KorvaneMain::EnableField(TxtPourcent);
        CmbDepot->SetID(GetDepotDefaultID());
        TxtPourcent->setText(QStringLiteral("100"));
        ActiverControles();
        Calc();
        QCoreApplication::processEvents();
        Form_Activate();
    });
}

// ---- Rules -------------------------------------------------------------------------

void FrmFabrication::Calc() {
    const TotalCompo t = CalcTotal(compo());
    LabelPourcent->setText(t.texte);
    QPalette p = LabelPourcent->palette();
    p.setColor(QPalette::WindowText, t.rouge ? QColor(255, 0, 0) : QColor(0, 0, 0));
    LabelPourcent->setPalette(p);
}

void FrmFabrication::ActiverControles() {
    Trap("FrmFabrication.ActiverControles", Propagate, {}, [&] {
        qint32 somme = 0;
        for (int i = 0; i < LstDest->topLevelItemCount(); ++i) somme += TypedWholeOrZero(LstDest->topLevelItem(i)->text(1));
        const EtatFab e = ActiverControlesFab(fenetre(), Verrouille, DebugFab, somme, LstDest->topLevelItemCount());
        const QList<QWidget*> edition{BtnAjoutFormule, BtnSupprFormule, BtnMoins, BtnPlus, BtnAjoutCompo, BtnSupprCompo, ChkALFin, ChkRegrouperMP};
        if (!e.editionFormules) {
            for (QWidget* w : {static_cast<QWidget*>(TxtQuantite), static_cast<QWidget*>(CmbFormule), static_cast<QWidget*>(TxtPourcent),
                               static_cast<QWidget*>(LstFormules)})
                KorvaneMain::DisableField(w);
            for (QWidget* w : edition) w->setEnabled(false);
        } else {
            for (QWidget* w : {static_cast<QWidget*>(CmbFormule), static_cast<QWidget*>(TxtPourcent), static_cast<QWidget*>(LstFormules),
                               static_cast<QWidget*>(LstCompo)})
                KorvaneMain::EnableField(w);
            for (QWidget* w : edition) w->setEnabled(true);
            if (!e.formules) {
                KorvaneMain::DisableField(CmbFormule);
                KorvaneMain::DisableField(TxtPourcent);
                BtnAjoutFormule->setEnabled(false);
            }
            if (e.quantite) KorvaneMain::EnableField(TxtQuantite);
            else KorvaneMain::DisableField(TxtQuantite);
        }
        // Destinations and the save without delivery need the batch's own key:
        // a new batch has none until it is stored.
        BtnAjoutDest->setEnabled(e.ajoutDest && !NouvelleFab);
        BtnSupprDest->setEnabled(e.supprDest);
        CmdSansLivraison->setEnabled(!NouvelleFab);
    });
}

// ---- Saving ------------------------------------------------------------------------

bool FrmFabrication::Enreg() {
    return Trap("FrmFabrication.Enreg", Propagate, {TxtNoInt->text()}, [&] {
        if (CmbNettMel->currentIndex() < 0) CmbNettMel->setCurrentIndex(0);
        FabFenetre f = fenetre();
        const EnregFab r = EnregistrerFab(f, NouvelleFab, Verrouille, DebugFab);
        for (int i = 0; i < f.compo.lignes.size() && i < LstCompo->topLevelItemCount(); ++i)
            LstCompo->topLevelItem(i)->setData(0, KorvaneFunctions::TagRole, f.compo.lignes.at(i).tag);
        if (r.erreur) {
            QWidget* champ = r.erreur->champ == ChampFab::Quantite      ? static_cast<QWidget*>(TxtQuantite)
                             : r.erreur->champ == ChampFab::Designation ? static_cast<QWidget*>(TxtDesignation)
                                                                        : static_cast<QWidget*>(LstCompo);
            switch (r.erreur->genre) {
            case GenreErreurFab::Invalide: KorvaneMain::ErreurInvalide(champ, r.erreur->label); break;
            case GenreErreurFab::NonRenseigne: KorvaneMain::Erreur(champ, r.erreur->label); break;
            case GenreErreurFab::ListeVide: KorvaneMain::ErreurListe(champ, r.erreur->label); break;
            }
            return false;
        }
        // The window now holds the batch as stored, under the key the save obtained.
        Modif(r.idfab);
        if (r.verrouilleeEntreTemps)
            qv::MsgBox(QStringLiteral("Cette fabrication a été pesée ou sortie du stock depuis son ouverture : "
                                      "ses formules et ses matières premières n'ont pas été remplacées."),
                       qv::MsgIcon::Exclamation, qv::MsgButtons::OK, QStringLiteral("Fabrication"));
        qv::StatusText(QStringLiteral("Fabrication enregistrée !"), 1, 5000);
        return true;
    });
}

void FrmFabrication::fermer() { KorvaneMain::FormFrame(this)->close(); }

void FrmFabrication::imprimerBon(qint32 idfab, const QString& mode, bool pesee) {
    if (KorvaneAppFunctions::Available(QStringLiteral("ImprimerBonFabrication")))
        qv::CommandRegistry::call(qv::targets::ImprimerBonFabrication, idfab, mode, pesee);
}

void FrmFabrication::BtnOK_Click() {
    Trap("FrmFabrication.BtnOK_Click", Report, {}, [&] {
        const bool nouvelle = NouvelleFab;
        if (!Enreg()) return;
        if (nouvelle) BtnEffacer_Click();
        else fermer();
    });
}

void FrmFabrication::BtnOKBF_Click() {
    Trap("FrmFabrication.BtnOKBF_Click", Report, {}, [&] {
        if (!Enreg()) return;
        const qint32 idfab = numero();
        fermer();
        imprimerBon(idfab, QStringLiteral("P"), false);
    });
}

void FrmFabrication::BtnOKStock_Click() {
    Trap("FrmFabrication.BtnOKStock_Click", Report, {}, [&] {
        if (!Enreg()) return;
        const qint32 idfab = numero();
        fermer();
        StocksFabrication(idfab);
    });
}

void FrmFabrication::CmdApercuBon_Click() {
    Trap("FrmFabrication.CmdApercuBon_Click", Report, {}, [&] {
        if (Enreg()) imprimerBon(numero(), QStringLiteral("A"), false);
    });
}

void FrmFabrication::CmdBonPesee_Click() {
    Trap("FrmFabrication.CmdBonPesee_Click", Report, {}, [&] {
        if (Enreg()) imprimerBon(numero(), QStringLiteral("A"), true);
    });
}

void FrmFabrication::CmdSansLivraison_Click() {
    Trap("FrmFabrication.CmdSansLivraison_Click", Report, {}, [&] {
        if (NouvelleFab) return;
        const qint32 idfab = numero();
        if (!Enreg()) return;
        FabSansLivraison(idfab);
        fermer();
    });
}

void FrmFabrication::CmdRenvoiIDe_Click() {
    Trap("FrmFabrication.CmdRenvoiIDe_Click", Report, {}, [&] { RenvoyerSurIDe(numero()); });
}

void FrmFabrication::BtnAutres_Click() {
    MnuAutres->popup(BtnAutres->mapToGlobal(QPoint(0, BtnAutres->height())));
}

void FrmFabrication::BtnFermer_Click() { fermer(); }

// ---- Composition -------------------------------------------------------------------

void FrmFabrication::apresFormules() {
    const FormuleListe f = formules();
    CompoListe c{8, {}};
    MakeCompoList(f, c, quantite(), ChkRegrouperMP->isChecked(), nullptr);
    if (ChkALFin->isChecked()) VerifAL(c);
    montrerCompo(c);
    ActiverControles();
    Calc();
    const qint32 s = SommePartsFormules(f);
    if (s <= 100) TxtPourcent->setText(QString::number(100 - s));
    if (!Verrouille) TxtDesignation->setText(GetFormuleDesignation(f));
    if (CmbFormule->isEnabled()) KorvaneMain::SelectAllText(CmbFormule, true);
    else BtnOK->setFocus();
}

void FrmFabrication::BtnAjoutFormule_Click() {
    Trap("FrmFabrication.BtnAjoutFormule_Click", Report, {CmbFormule->currentText(), TxtPourcent->text()}, [&] {
        if (!numerique(TxtQuantite->text())) return KorvaneMain::ErreurInvalide(TxtQuantite, QStringLiteral("La quantité"));
        const QString p = Decimales(TxtPourcent->text());
        if (!Compat::IsNumeric(p) || Compat::CLng(p) < 1 || Compat::CLng(p) > 100)
            return KorvaneMain::ErreurInvalide(TxtPourcent, QStringLiteral("Le pourcentage"));
        const qint32 version = GetFormuleCompoID(GetFormuleID(CmbFormule->currentText()));
        if (version == 0) return KorvaneMain::ErreurExistePas(CmbFormule, QStringLiteral("Cette formule"));
        auto* r = new QTreeWidgetItem(LstFormules, {CmbFormule->currentText(), QString::number(Compat::CLng(p))});
        r->setData(0, KorvaneFunctions::TagRole, QString::number(version));
        r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        apresFormules();
    });
}

void FrmFabrication::BtnSupprFormule_Click() {
    Trap("FrmFabrication.BtnSupprFormule_Click", Report, {}, [&] {
        if (LstFormules->topLevelItemCount() == 0) return;
        if (QTreeWidgetItem* r = LstFormules->currentItem()) delete r;
        apresFormules();
    });
}

void FrmFabrication::BtnAjoutCompo_Click() {
    Trap("FrmFabrication.BtnAjoutCompo_Click", Report, {}, [&] {
        if (!numerique(TxtQuantite->text())) return KorvaneMain::ErreurInvalide(TxtQuantite, QStringLiteral("La quantité"));
        auto* r = new QTreeWidgetItem(LstCompo, {QString(), QStringLiteral("0"), QStringLiteral("0"), QString(), QString(), QString(), QString(), QString()});
        LstCompo->setCurrentItem(r);
        KorvaneAppFunctions::ModifMPF(Verrouille, quantite(), r);
        if (r->text(0).isEmpty()) delete r;
        CompoListe c = compo();
        VerifAL(c);
        montrerCompo(c);
        ActiverControles();
        Calc();
    });
}

void FrmFabrication::LstCompo_DblClick() {
    Trap("FrmFabrication.LstCompo_DblClick", Report, {}, [&] {
        QTreeWidgetItem* r = LstCompo->currentItem();
        if (LstCompo->topLevelItemCount() == 0 || !r) return;
        if (Compat::IsNumeric(r->text(ColStock)) && !DebugFab) {
            KorvaneFunctions::DoBeep();
            qv::StatusText(QStringLiteral("Le stock de ce composant a déjà été effectué !"), 6, 5000);
        } else {
            KorvaneAppFunctions::ModifMPF(Verrouille, quantite(), r);
        }
        Calc();
    });
}

void FrmFabrication::BtnSupprCompo_Click() {
    Trap("FrmFabrication.BtnSupprCompo_Click", Report, {}, [&] {
        if (LstCompo->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* r = LstCompo->currentItem();
        if (!r) return;
        // A stored line of a locked batch goes at once; a line never saved has nothing to delete.
        if (Verrouille && DebugFab && Compat::IsNumeric(r->text(ColID)))
            KorvaneData::Execute(QStringLiteral("DELETE FROM fab_mp WHERE idfabmp = ?;"), {Compat::CLng(r->text(ColID))});
        delete r;
        Calc();
    });
}

void FrmFabrication::BtnPlus_Click() {
    Trap("FrmFabrication.BtnPlus_Click", Report, {}, [&] {
        if (LstCompo->topLevelItemCount() == 0) return;
        QTreeWidgetItem* r = LstCompo->currentItem();
        const int i = r ? LstCompo->indexOfTopLevelItem(r) : -1;
        if (i <= 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* dessus = LstCompo->topLevelItem(i - 1);
        KorvaneFunctions::SwapListItems(r, dessus);
        LstCompo->setCurrentItem(dessus);
    });
}

void FrmFabrication::BtnMoins_Click() {
    Trap("FrmFabrication.BtnMoins_Click", Report, {}, [&] {
        QTreeWidgetItem* r = LstCompo->currentItem();
        const int i = r ? LstCompo->indexOfTopLevelItem(r) : -1;
        if (LstCompo->topLevelItemCount() == 0 || i < 0 || i >= LstCompo->topLevelItemCount() - 1) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* dessous = LstCompo->topLevelItem(i + 1);
        KorvaneFunctions::SwapListItems(r, dessous);
        LstCompo->setCurrentItem(dessous);
    });
}

// ---- Destinations ------------------------------------------------------------------

void FrmFabrication::ListerDest(int idfab) {
    Trap("FrmFabrication.ListerDest", Propagate, {idfab}, [&] {
        LstDest->clear();
        qint32 total = 0;
        for (const LigneDest& d : ListeDest(idfab)) {
            auto* r = new QTreeWidgetItem(LstDest, {d.texte, QString::number(d.quantite)});
            r->setData(0, KorvaneFunctions::KeyRole, CleProduit + QString::number(d.idproduit));
            r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            if (!d.iddepot.isNull()) SetLigneColorWithDepot(r, Compat::CLng(d.iddepot));
            total += d.quantite;
        }
        QuantiteAffectee = total;
        ActiverControles();
    });
}

void FrmFabrication::BtnAjoutDest_Click() {
    MnuDest->popup(BtnAjoutDest->mapToGlobal(QPoint(0, BtnAjoutDest->height())));
}

void FrmFabrication::ajoutDest(qint32 idproduit) {
    if (!LireLigneReference(idproduit))
        qv::Raise(NoSuchRecord, QStringLiteral("Le produit commandé n° %1 n'existe pas.").arg(idproduit));
    const qint32 reste = QuantiteRestante(idproduit);
    const qint32 libre = quantite() - QuantiteAffectee;
    const std::optional<qint32> propose = QuantiteDestProposee(reste, libre);
    if (!propose) return;
    Saisie dlg;
    dlg.Add(QStringLiteral("Quantité"), Saisie::Text, QString::number(*propose), 10, QStringLiteral("numeric noempty"));
    qv::ShowModal(dlg);
    if (!dlg.OK()) return;
    const qint32 q = QuantiteDestBornee(TypedWholeOrZero(dlg.Value(1).toString()), reste, libre);
    if (q <= 0) return;
    AjouterDest(numero(), idproduit, q);
    ListerDest(numero());
}

void FrmFabrication::CmdDestProduit_Click() {
    Trap("FrmFabrication.CmdDestProduit_Click", Report, {}, [&] {
        FrmFabricationDest dlg;
        dlg.SetFab(numero());
        qv::ShowModal(dlg);
        if (dlg.IDProduit > 0) ajoutDest(dlg.IDProduit);
    });
}

void FrmFabrication::CmdDestProduitID_Click() {
    Trap("FrmFabrication.CmdDestProduitID_Click", Report, {}, [&] {
        const std::optional<QString> n =
            qv::InputBox(QStringLiteral("Saisissez le numéro de produit commandé :"), QStringLiteral("Ajouter un produit commandé"));
        if (!n || !Compat::IsNumeric(*n) || Compat::CLng(*n) <= 0) return;
        ajoutDest(Compat::CLng(*n));
    });
}

void FrmFabrication::BtnSupprDest_Click() {
    Trap("FrmFabrication.BtnSupprDest_Click", Report, {}, [&] {
        if (LstDest->topLevelItemCount() == 0) return KorvaneFunctions::DoBeep();
        QTreeWidgetItem* r = LstDest->currentItem();
        const QString cle = r ? r->data(0, KorvaneFunctions::KeyRole).toString() : QString();
        if (!cle.startsWith(CleProduit)) return;
        if (qv::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer dissocier cette fabrication de cette commande ?"),
                       qv::MsgIcon::Question, qv::MsgButtons::YesNo) != qv::MsgAnswer::Yes)
            return;
        SupprimerDest(numero(), Compat::CLng(cle.mid(CleProduit.size())));
        ListerDest(numero());
    });
}

void FrmFabrication::LstDest_DblClick() {
    Trap("FrmFabrication.LstDest_DblClick", Report, {}, [&] {
        QTreeWidgetItem* r = LstDest->currentItem();
        const QString cle = r ? r->data(0, KorvaneFunctions::KeyRole).toString() : QString();
        if (cle.startsWith(CleProduit)) KorvaneAppFunctions::ModifProduitCommande(Compat::CLng(cle.mid(CleProduit.size())));
    });
}

void FrmFabrication::BtnChangeQuantite_Click() {
    Trap("FrmFabrication.BtnChangeQuantite_Click", Report, {}, [&] {
        QTreeWidgetItem* r = LstDest->currentItem();
        const QString cle = r && r->isSelected() ? r->data(0, KorvaneFunctions::KeyRole).toString() : QString();
        if (!cle.startsWith(CleProduit)) return;
        const qint32 idproduit = Compat::CLng(cle.mid(CleProduit.size()));
        const std::optional<qint32> actuelle = QuantiteDest(numero(), idproduit);
        if (!actuelle) return KorvaneFunctions::DoBeep();
        const std::optional<QString> n = qv::InputBox(QStringLiteral("Sélectionnez la quantité de cette fabrication effectivement attribuée à ce produit commandé :"),
                                                      QStringLiteral("Changement de quantité de destination"), QString::number(*actuelle));
        if (!n || !numerique(*n) || TypedWholeOrZero(*n) <= 0) return KorvaneFunctions::DoBeep();
        ChangerQuantiteDest(numero(), idproduit, TypedWholeOrZero(*n));
        ListerDest(numero());
    });
}

namespace KorvaneAppData {

void InstallManufacturingWindows() {
    qv::CommandRegistry::addForm(QStringLiteral("FrmFabrication"), [] { return new FrmFabrication; });
    qv::CommandRegistry::addForm(QStringLiteral("FrmSuppr"), [] { return new FrmSuppr; });
    InstallConformityCommands();
}

}  // namespace KorvaneAppData

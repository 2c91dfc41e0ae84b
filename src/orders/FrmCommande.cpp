#include "orders/FrmCommande.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Services.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "clients/ClientBoxes.h"
#include "clients/ClientServices.h"
#include "clients/ClientSummary.h"
#include "data/AppData.h"
#include "data/Identifiers.h"
#include "data/SiteSettings.h"
#include "manufacturing/OrderStatuses.h"
#include "orders/OrderHeader.h"
#include "orders/OrderLineEditing.h"
#include "orders/OrderLines.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

constexpr int TwipsPerPixel = 15;
constexpr int NarrowWidth = 11235;
constexpr int WideWidth = 16303;
constexpr int MinHeight = 10620;
constexpr int Widening = WideWidth - NarrowWidth;
// Small icon of the rows of the window's lists (main window's status images).
constexpr int RowIcon = 9;

int px(int twips) { return twips / TwipsPerPixel; }

QPlainTextEdit* texteLecture(QWidget* parent, const char* name, int height) {
    auto* t = qv::Named(new QPlainTextEdit(parent), name);
    t->setReadOnly(true);
    t->setMaximumHeight(height);
    KorvaneMain::DisableField(t);
    t->setEnabled(true);
    return t;
}

QTreeWidget* liste(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths) {
    auto* l = qv::Named(new QTreeWidget(parent), name);
    l->setHeaderLabels(headers);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    for (int i = 0; i < widths.size(); ++i) l->setColumnWidth(i, widths[i]);
    return l;
}

void remplir(QTreeWidget* liste, const QList<QStringList>& lignes) {
    liste->clear();
    QIcon icone;
    if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > RowIcon)
        icone = QIcon(main->ImgLstStatus.at(RowIcon));
    for (const QStringList& cells : lignes) {
        auto* item = new QTreeWidgetItem(liste, cells);
        if (!icone.isNull()) item->setIcon(0, icone);
    }
}

QLabel* etiquette(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

QDateTimeEdit* date(QWidget* parent, const char* name, const QString& format) {
    auto* d = qv::Named(new QDateTimeEdit(parent), name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(format);
    return d;
}

}  // namespace

FrmCommande::FrmCommande(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCommande"));
    setWindowTitle(QStringLiteral("Commande"));
    setAttribute(Qt::WA_DeleteOnClose);

    // Client frame.
    FrameClient = qv::Named(new QGroupBox(QStringLiteral("Client"), this), "FrameClient");
    TxtNoClient = qv::Named(new QLineEdit(FrameClient), "TxtNoClient");
    TxtNoClient->setMaxLength(30);
    BtnNoClient = qv::Named(new QPushButton(QStringLiteral("..."), FrameClient), "BtnNoClient");
    BtnNoClient->setFixedWidth(28);
    TxtInfoClient = texteLecture(FrameClient, "TxtInfoClient", 140);
    BtnInfoClient = qv::Named(new QPushButton(QStringLiteral("+"), FrameClient), "BtnInfoClient");
    BtnInfoClient->setToolTip(QStringLiteral("Afficher les informations du client"));
    BtnInfoClient->setFixedWidth(28);
    TxtClientCommentaire = texteLecture(FrameClient, "TxtClientCommentaire", 60);
    TxtClientConsignesFab = texteLecture(FrameClient, "TxtClientConsignesFab", 60);
    TxtClientConsignesFact = texteLecture(FrameClient, "TxtClientConsignesFact", 60);
    TxtClientConsignesLiv = texteLecture(FrameClient, "TxtClientConsignesLiv", 60);
    LstContrats = liste(FrameClient, "LstContrats",
                        {QStringLiteral("ID"), QStringLiteral("Formule"), QStringLiteral("Qté"), QStringLiteral("Reste"),
                         QStringLiteral("Début"), QStringLiteral("Fin")},
                        {40, 130, 60, 60, 60, 60});
    LstHistorique = liste(FrameClient, "LstHistorique",
                          {QStringLiteral("ID"), QStringLiteral("Date"), QStringLiteral("Désignation"), QStringLiteral("Quantité"),
                           QStringLiteral("Silo liv.")},
                          {50, 60, 200, 70, 60});
    BtnHistorique = qv::Named(new QPushButton(QStringLiteral("+"), FrameClient), "BtnHistorique");
    BtnHistorique->setToolTip(QStringLiteral("Afficher plus d'historique"));
    BtnHistorique->setEnabled(false);
    BtnEchanges = qv::Named(new QPushButton(QStringLiteral("Échanges"), FrameClient), "BtnEchanges");
    MnuEchanges = qv::Named(new QMenu(QStringLiteral("Echanges"), this), "MnuEchanges");
    BtnEchanges->setMenu(MnuEchanges);

    auto* gc = new QGridLayout(FrameClient);
    auto* ligneNo = new QHBoxLayout;
    ligneNo->addWidget(etiquette(QStringLiteral("N° de client :"), FrameClient));
    ligneNo->addWidget(TxtNoClient);
    ligneNo->addWidget(BtnNoClient);
    ligneNo->addStretch();
    ligneNo->addWidget(BtnEchanges);
    gc->addLayout(ligneNo, 0, 0, 1, 2);
    auto* info = new QHBoxLayout;
    info->addWidget(TxtInfoClient);
    info->addWidget(BtnInfoClient, 0, Qt::AlignTop);
    gc->addLayout(info, 1, 0);
    auto* contrats = new QVBoxLayout;
    contrats->addWidget(etiquette(QStringLiteral("Contrats :"), FrameClient));
    contrats->addWidget(LstContrats);
    gc->addLayout(contrats, 1, 1);
    auto* hist = new QGridLayout;
    hist->addWidget(etiquette(QStringLiteral("Dernières commandes :"), FrameClient), 0, 0);
    hist->addWidget(LstHistorique, 1, 0);
    hist->addWidget(BtnHistorique, 1, 1, Qt::AlignTop);
    gc->addLayout(hist, 2, 0, 1, 2);
    auto* textes = new QGridLayout;
    const std::pair<const char*, QPlainTextEdit*> standing[] = {{"Commentaire :", TxtClientCommentaire},
                                                                {"Consignes fabrication :", TxtClientConsignesFab},
                                                                {"Consignes facturation :", TxtClientConsignesFact},
                                                                {"Consignes livraison :", TxtClientConsignesLiv}};
    for (int i = 0; i < 4; ++i) {
        textes->addWidget(etiquette(QString::fromUtf8(standing[i].first), FrameClient), 0, i);
        textes->addWidget(standing[i].second, 1, i);
        // The comment takes what the three instruction boxes leave.
        if (i > 0) standing[i].second->setFixedWidth(150);
    }
    textes->setColumnStretch(0, 1);
    gc->addLayout(textes, 3, 0, 1, 2);
    gc->setRowStretch(2, 1);
    gc->setColumnStretch(0, 1);
    gc->setColumnStretch(1, 1);

    // Order frame.
    FrameCommande = qv::Named(new QGroupBox(QStringLiteral("Commande"), this), "FrameCommande");
    TxtNoInt = qv::Named(new QLineEdit(FrameCommande), "TxtNoInt");
    TxtNoInt->setReadOnly(true);
    TxtNoInt->setAlignment(Qt::AlignRight);
    TxtNoInt->setFixedWidth(90);
    KorvaneMain::DisableField(TxtNoInt);
    TxtNoInt->setEnabled(true);
    DtpCommande = date(FrameCommande, "DtpCommande", QStringLiteral("dd/MM/yyyy HH:mm"));
    DtpSouhait = date(FrameCommande, "DtpSouhait", QStringLiteral("dd/MM/yyyy"));
    ChkLimite = qv::Named(new QCheckBox(QStringLiteral("Limite de livraison le :"), FrameCommande), "ChkLimite");
    DtpLimite = date(FrameCommande, "DtpLimite", QStringLiteral("dd/MM/yyyy HH:mm"));
    TxtCommentaire = qv::Named(new QPlainTextEdit(FrameCommande), "TxtCommentaire");
    TxtConsignesFab = qv::Named(new QPlainTextEdit(FrameCommande), "TxtConsignesFab");
    TxtCommentaire->setFixedHeight(54);
    TxtConsignesFab->setFixedHeight(54);
    BtnOKCommande = qv::Named(new QPushButton(QStringLiteral("&OK"), FrameCommande), "BtnOKCommande");
    BtnFermerCommande = qv::Named(new QPushButton(QStringLiteral("&Fermer"), FrameCommande), "BtnFermerCommande");
    PctListeProduits = qv::Named(new QWidget(FrameCommande), "PctListeProduits");
    LstProduits = liste(PctListeProduits, "LstProduits",
                        {QStringLiteral("ID"), QStringLiteral("Désignation"), QStringLiteral("Quantité"), QStringLiteral("Pesée"),
                         QStringLiteral("Silo liv.")},
                        {50, 260, 80, 80, 70});
    LstProduits->headerItem()->setTextAlignment(2, Qt::AlignRight);
    LstProduits->headerItem()->setTextAlignment(3, Qt::AlignRight);
    LstProduits->setFixedHeight(110);
    BtnAjoutProduit = qv::Named(new QPushButton(QStringLiteral("&Ajouter"), PctListeProduits), "BtnAjoutProduit");
    BtnModifProduit = qv::Named(new QPushButton(QStringLiteral("&Modifier"), PctListeProduits), "BtnModifProduit");
    BtnSupprProduit = qv::Named(new QPushButton(QStringLiteral("&Supprimer"), PctListeProduits), "BtnSupprProduit");
    auto* lp = new QHBoxLayout(PctListeProduits);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(LstProduits, 1);
    auto* boutonsLignes = new QVBoxLayout;
    boutonsLignes->addWidget(BtnAjoutProduit);
    boutonsLignes->addWidget(BtnModifProduit);
    boutonsLignes->addWidget(BtnSupprProduit);
    boutonsLignes->addStretch();
    lp->addLayout(boutonsLignes);

    auto* go = new QGridLayout(FrameCommande);
    go->addWidget(etiquette(QStringLiteral("N° interne :"), FrameCommande), 0, 0);
    go->addWidget(TxtNoInt, 0, 1);
    go->addWidget(etiquette(QStringLiteral("Date commande :"), FrameCommande), 0, 2);
    go->addWidget(DtpCommande, 0, 3);
    go->addWidget(etiquette(QStringLiteral("Livraison souhaitée le :"), FrameCommande), 1, 0);
    go->addWidget(DtpSouhait, 1, 1);
    go->addWidget(ChkLimite, 1, 2);
    go->addWidget(DtpLimite, 1, 3);
    auto* boutons = new QVBoxLayout;
    boutons->addWidget(BtnOKCommande);
    boutons->addWidget(BtnFermerCommande);
    go->addLayout(boutons, 0, 5, 2, 1);
    go->addWidget(etiquette(QStringLiteral("Commentaire :"), FrameCommande), 2, 0, Qt::AlignTop);
    // The comment stretches up to the instructions, which keep the right.
    auto* textesCommande = new QHBoxLayout;
    textesCommande->addWidget(TxtCommentaire, 3);
    textesCommande->addWidget(etiquette(QStringLiteral("Consignes fab :"), FrameCommande), 0, Qt::AlignTop);
    textesCommande->addWidget(TxtConsignesFab, 2);
    go->addLayout(textesCommande, 2, 1, 1, 5);
    go->addWidget(PctListeProduits, 3, 0, 1, 6);
    go->setColumnStretch(4, 1);

    // The frame of the line being edited, shown while a line is open.
    FrameProduit = qv::Named(new QGroupBox(QStringLiteral("Produit commandé"), this), "FrameProduit");
    FrameProduit->setFixedWidth(px(Widening) - 12);
    buildEditor();
    KorvaneMain::LimitFields(this, {{"TxtCommentaire", "commande", "commentairecommande"},
                                    {"TxtConsignesFab", "commande", "consignesfab"},
                                    {"TxtDesignation", "commande_produit", "nomproduit"},
                                    {"TxtSiloLivraison", "commande_produit", "silolivraison"},
                                    {"CmbNoCellule", "commande_mp_produit", "nocellule"},
                                    {"CmbNomTechnicien", "commande_mp_produit", "nomtechnicien"},
                                    {"CmbSiloAttente", "commande_mp_produit", "siloattente"}});

    auto* gauche = new QVBoxLayout;
    gauche->addWidget(FrameClient, 1);
    gauche->addWidget(FrameCommande, 0);
    auto* tout = new QHBoxLayout(this);
    tout->setContentsMargins(7, 4, 11, 12);
    tout->addLayout(gauche, 1);
    tout->addWidget(FrameProduit);

    connect(TxtNoClient, &QLineEdit::textChanged, this, &FrmCommande::TxtNoClient_Change);
    connect(BtnNoClient, &QPushButton::clicked, this, &FrmCommande::BtnNoClient_Click);
    // Enter in the number box searches, as the button beside it.
    connect(TxtNoClient, &QLineEdit::returnPressed, this, &FrmCommande::BtnNoClient_Click);
    TxtNoClient->setMouseTracking(true);
    TxtNoClient->installEventFilter(this);
    connect(BtnInfoClient, &QPushButton::clicked, this, &FrmCommande::BtnInfoClient_Click);
    connect(BtnHistorique, &QPushButton::clicked, this, &FrmCommande::BtnHistorique_Click);
    connect(BtnOKCommande, &QPushButton::clicked, this, &FrmCommande::BtnOKCommande_Click);
    connect(BtnFermerCommande, &QPushButton::clicked, this, &FrmCommande::BtnFermerCommande_Click);
    connect(ChkLimite, &QCheckBox::toggled, this, &FrmCommande::ChkLimite_Click);
    connect(ChkCeres, &QCheckBox::toggled, this, &FrmCommande::ChkCeres_Click);
    connect(LstContrats, &QTreeWidget::itemDoubleClicked, this, &FrmCommande::LstContrats_DblClick);
    connect(BtnSupprProduit, &QPushButton::clicked, this, &FrmCommande::BtnSupprProduit_Click);
    connect(BtnAjoutProduit, &QPushButton::clicked, this, &FrmCommande::BtnAjoutProduit_Click);
    connect(BtnModifProduit, &QPushButton::clicked, this, &FrmCommande::BtnModifProduit_Click);
    connect(LstProduits, &QTreeWidget::itemDoubleClicked, this, &FrmCommande::LstProduits_DblClick);

    Form_Load();
}

void FrmCommande::Form_Load() {
    Trap("FrmCommande.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        NouvelleCommande = true;
        QSize taille(px(NarrowWidth), px(MinHeight));
        // A missing or unreadable stored size keeps the default one.
        KorvaneFunctions::ResumeNext("FrmCommande.Form_Load", [&] {
            const QString w = KorvaneFunctions::Decimales(KorvaneFunctions::GetSetting(QStringLiteral("Commande"), QStringLiteral("Width")));
            const QString h = KorvaneFunctions::Decimales(KorvaneFunctions::GetSetting(QStringLiteral("Commande"), QStringLiteral("Height")));
            if (Compat::IsNumeric(w)) taille.setWidth(Compat::CLng(Compat::CDbl(w) / TwipsPerPixel));
            if (Compat::IsNumeric(h)) taille.setHeight(Compat::CLng(Compat::CDbl(h) / TwipsPerPixel));
        });
        resize(taille);
        Resize(false);
        ChkLimite_Click();
        PctListeProduits->setEnabled(false);
        PctProduit->setEnabled(false);
        const QDateTime now = qv::SysClock().now();
        DtpCommande->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        DtpSouhait->setDateTime(QDateTime(now.date(), QTime(0, 0)));
        DtpLimite->setDateTime(QDateTime(now.date(), QTime(0, 0)));
        DtpDateHeureMP->setDateTime(now);
        KorvaneAppConfig::FillCombo(CmbFormule, KorvaneAppData::GetFormuleList(true, false));
        KorvaneAppConfig::FillCombo(CmbNoCellule, KorvaneAppData::GetCelluleList(0, 0));
        KorvaneAppConfig::FillCombo(CmbNomTechnicien, KorvaneAppData::GetList(QStringLiteral("Techniciens")));
        KorvaneAppConfig::FillCombo(CmbSiloAttente, KorvaneAppData::GetList(QStringLiteral("Silos attente")));
        // Filled, the boxes still show nothing until a line is loaded.
        for (QComboBox* c : {CmbFormule, CmbNoCellule, CmbNomTechnicien, CmbSiloAttente}) {
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
        CmbDepot->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepot->SetID(KorvaneAppData::GetDepotDefaultID());
        CmbDepotDest->SetList(QStringLiteral("depot"), QStringLiteral("iddepot"), QStringLiteral("nomdepot"));
        CmbDepotDest->AddItemOnTop(QStringLiteral("0"), QStringLiteral("[non]"));
        CmbDepotDest->SetID(QStringLiteral("0"));
        FacturationActive = KorvaneData::GetBaseOption(QStringLiteral("CeresActive"), QStringLiteral("0")) == QLatin1String("1") ||
                            KorvaneData::GetBaseOption(QStringLiteral("ProjectionActive"), QStringLiteral("0")) == QLatin1String("1");
        FrameFacturation->setVisible(FacturationActive);
        ChkCeres_Click();
    });
}

void FrmCommande::Form_Activate() {
    Trap("FrmCommande.Form_Activate", Report, {}, [&] {
        if (NouvelleCommande)
            TxtNoInt->setText(QString::number(KorvaneData::GetAutoIncrement(QStringLiteral("commande"), QStringLiteral("idcommande"))));
        KorvaneMain::SelectAllText(TxtNoClient, true);
    });
}

void FrmCommande::ModifCommande(int idcommande) {
    Trap("FrmCommande.ModifCommande", Propagate, {idcommande}, [&] {
        const std::optional<KorvaneAppData::CommandeChargee> c = KorvaneAppData::LireCommande(idcommande);
        if (!c) return;
        const KorvaneAppData::EnteteCommande& e = c->entete;
        TxtNoInt->setText(QString::number(e.idcommande));
        TxtNoClient->setText(c->noclient);
        DtpCommande->setDateTime(e.datecommande);
        DtpSouhait->setDateTime(e.datesouhaitee);
        if (e.datelimite) {
            ChkLimite->setChecked(true);
            DtpLimite->setDateTime(*e.datelimite);
        } else {
            ChkLimite->setChecked(false);
            DtpLimite->setDateTime(QDateTime(qv::SysClock().today(), QTime(0, 0)));
        }
        TxtCommentaire->setPlainText(e.commentairecommande);
        TxtConsignesFab->setPlainText(e.consignesfab);
        NouvelleCommande = false;
        PctListeProduits->setEnabled(true);
        Resize(false);
        ActiverProduits();
        ListerProduits();
    });
}

void FrmCommande::ListerProduits() {
    Trap("FrmCommande.ListerProduits", Propagate, {}, [&] {
        if (NouvelleCommande) return;
        int position = 0;
        if (QTreeWidgetItem* courante = LstProduits->currentItem(); courante && courante->isSelected())
            position = LstProduits->indexOfTopLevelItem(courante) + 1;
        LstProduits->clear();
        QIcon icone;
        if (auto* main = FrmKorvaneMain::instance(); main && main->ImgLstStatus.size() > RowIcon)
            icone = QIcon(main->ImgLstStatus.at(RowIcon));
        for (const KorvaneAppData::LigneProduit& l :
             KorvaneAppData::ListerLignes(Compat::CLng(KorvaneFunctions::Decimales(TxtNoInt->text())))) {
            auto* item = new QTreeWidgetItem(LstProduits, {QString::number(l.idproduit), l.nomproduit, l.quantite, l.pesee, l.silolivraison});
            item->setTextAlignment(2, Qt::AlignRight);
            item->setTextAlignment(3, Qt::AlignRight);
            if (!icone.isNull()) item->setIcon(0, icone);
            if (l.iddepot) KorvaneAppData::SetLigneColorWithDepot(item, *l.iddepot);
        }
        // The same position again, whatever line it now holds.
        if (position >= 1 && position <= LstProduits->topLevelItemCount()) {
            LstProduits->setCurrentItem(LstProduits->topLevelItem(position - 1));
            LstProduits->topLevelItem(position - 1)->setSelected(true);
        }
    });
}

void FrmCommande::BtnSupprProduit_Click() {
    Trap("FrmCommande.BtnSupprProduit_Click", Report, {}, [&] {
        if (LstProduits->topLevelItemCount() == 0) return;
        QTreeWidgetItem* item = LstProduits->currentItem();
        const qint32 id = Compat::CLng(item && item->isSelected() ? item->text(0) : QString());
        const QString refus = KorvaneAppData::RefusSuppressionProduit(id);
        if (!refus.isEmpty()) {
            KorvaneFunctions::DoBeep();
            qv::StatusText(refus, qv::IconError1, 5000);
            return;
        }
        if (qv::MsgBox(QStringLiteral("Etes-vous sûr(e) de vouloir supprimer ce produit de la commande ?"), qv::MsgIcon::Question,
                       qv::MsgButtons::YesNo, QStringLiteral("Supprimer produit"), 2) != qv::MsgAnswer::Yes)
            return;
        KorvaneAppData::DeleteProduit(id);
        QCoreApplication::processEvents();
        KorvaneFunctions::Pause(500, true);
        ListerProduits();
    });
}

void FrmCommande::Resize(bool show) {
    Trap("FrmCommande.Resize", Propagate, {show}, [&] {
        QSize outer = outerSize();
        if (show && !LigneAffichee) {
            LigneAffichee = true;
            outer.rwidth() += px(Widening);
        } else if (!show && LigneAffichee) {
            LigneAffichee = false;
            outer.rwidth() -= px(Widening);
        }
        FrameProduit->setVisible(show);
        enforceMinimum();
        setOuterSize(outer);
    });
}

void FrmCommande::TxtNoClient_Change() {
    Trap("FrmCommande.TxtNoClient_Change", Report, {TxtNoClient->text()}, [&] {
        const KorvaneAppData::InfosClient rec = KorvaneAppData::Client_Change(TxtNoClient, TxtCommentaire, false);
        TxtNoClient->setProperty("tag", rec.nomclient);
        ChkCeres->setChecked(FacturationActive && rec.idclientfact != -1);
        if (rec.idclient == 0) return;
        const KorvaneAppData::FicheClientCommande f =
            KorvaneAppData::LireFicheClient(rec, Compat::CLng(KorvaneFunctions::Decimales(TxtNoInt->text().isEmpty() ? QStringLiteral("0") : TxtNoInt->text())));
        TxtInfoClient->setPlainText(f.infoClient);
        TxtClientCommentaire->setPlainText(f.commentaire);
        TxtClientConsignesFab->setPlainText(f.consignesFab);
        TxtClientConsignesFact->setPlainText(f.consignesFact);
        TxtClientConsignesLiv->setPlainText(f.consignesLiv);
        BtnHistorique->setText(f.nbLignes ? QStringLiteral("+ (%1)").arg(f.nbLignes) : QStringLiteral("+"));
        BtnHistorique->setEnabled(f.nbLignes != 0);
        remplir(LstHistorique, f.historique);
        remplir(LstContrats, f.contrats);
        MnuEchanges->clear();
        for (const KorvaneAppData::EchangeOuvert& e : f.echanges) {
            QAction* a = MnuEchanges->addAction(e.libelle);
            a->setObjectName(QStringLiteral("CmdEchange"));
            a->setData(e.idechange);
            const int id = e.idechange;
            connect(a, &QAction::triggered, this, [this, id] { CmdEchange_Click(id); });
        }
        BtnEchanges->setText(f.libelleEchanges);
        BtnEchanges->setEnabled(!f.echanges.isEmpty());
    });
}

void FrmCommande::BtnNoClient_Click() {
    Trap("FrmCommande.BtnNoClient_Click", Report, {}, [&] { KorvaneAppFunctions::Client_Cherche(TxtNoClient, TxtCommentaire); });
}

void FrmCommande::BtnInfoClient_Click() {
    Trap("FrmCommande.BtnInfoClient_Click", Report, {}, [&] {
        if (!KorvaneAppData::EstNoClient(TxtNoClient->text())) return;
        if (!KorvaneAppFunctions::Available(QStringLiteral("FrmInfoClient"))) return;
        QWidget* w = qv::CommandRegistry::sharedForm(QStringLiteral("FrmInfoClient"));
        qv::CallByNameBool(w, "AfficherInfos", TxtNoClient->text());
        KorvaneMain::ShowForm(w);
    });
}

void FrmCommande::BtnHistorique_Click() {
    Trap("FrmCommande.BtnHistorique_Click", Report, {}, [&] {
        if (!KorvaneAppData::EstNoClient(TxtNoClient->text())) return;
        if (!KorvaneAppFunctions::Available(QStringLiteral("FrmTrace"))) return;
        QWidget* w = qv::CommandRegistry::newForm(QStringLiteral("FrmTrace"));
        QMetaObject::invokeMethod(w, "DefRecherche", Q_ARG(QString, QStringLiteral("commande_produit")),
                                  Q_ARG(QString, QStringLiteral("noclient")), Q_ARG(QString, TxtNoClient->text()));
        KorvaneMain::ShowForm(w);
    });
}

void FrmCommande::BtnOKCommande_Click() {
    Trap("FrmCommande.BtnOKCommande_Click", Report, {}, [&] {
        if (TxtNoClient->text().size() != KorvaneAppData::LongueurNoClient)
            return KorvaneMain::ErreurInvalide(TxtNoClient, QStringLiteral("Le numéro de client"));
        const qint32 idclient = KorvaneAppData::GetClientID(TxtNoClient->text());
        if (idclient == 0) return KorvaneMain::ErreurInvalide(TxtNoClient, QStringLiteral("Le numéro de client"));
        if (!KorvaneMain::FieldLengthsFit(this)) return;
        KorvaneAppData::EnteteCommande e;
        e.idclient = idclient;
        e.datecommande = DtpCommande->dateTime();
        e.datesouhaitee = DtpSouhait->dateTime();
        if (ChkLimite->isChecked()) e.datelimite = DtpLimite->dateTime();
        e.commentairecommande = TxtCommentaire->toPlainText();
        e.consignesfab = TxtConsignesFab->toPlainText();
        if (NouvelleCommande) {
            TxtNoInt->setText(QString::number(KorvaneAppData::InsererCommande(e)));
            NouvelleCommande = false;
            PctListeProduits->setEnabled(true);
            Resize(false);
            ActiverProduits();
            // The order's first line at once.
            BtnAjoutProduit_Click();
        } else {
            e.idcommande = Compat::CLng(TxtNoInt->text());
            KorvaneAppData::ModifierCommande(e);
        }
        qv::StatusText(QStringLiteral("Commande enregistrée !"), qv::IconSave1, 5000);
    });
}

void FrmCommande::BtnFermerCommande_Click() {
    KorvaneMain::FormFrame(this)->close();
}

void FrmCommande::ChkLimite_Click() {
    Trap("FrmCommande.ChkLimite_Click", Report, {}, [&] {
        if (ChkLimite->isChecked()) KorvaneMain::EnableDate(DtpLimite);
        else KorvaneMain::DisableDate(DtpLimite);
    });
}

void FrmCommande::ChkCeres_Click() {
    Trap("FrmCommande.ChkCeres_Click", Report, {}, [&] {
        if (ChkCeres->isChecked() && !ProduitFacture) KorvaneMain::EnableField(TxtPrix);
        else KorvaneMain::DisableField(TxtPrix);
    });
}

void FrmCommande::LstContrats_DblClick(QTreeWidgetItem* item) {
    Trap("FrmCommande.LstContrats_DblClick", Report, {}, [&] {
        if (!item || !KorvaneAppFunctions::Available(QStringLiteral("FrmContrat"))) return;
        QWidget* w = qv::CommandRegistry::newForm(QStringLiteral("FrmContrat"));
        qv::CallByName(w, "Modif", Compat::CLng(item->text(0)));
        KorvaneMain::ShowChildForm(w);
    });
}

void FrmCommande::CmdEchange_Click(int idechange) {
    Trap("FrmCommande.CmdEchange_Click", Report, {idechange}, [&] {
        if (!KorvaneAppFunctions::Available(QStringLiteral("FrmEchange"))) return;
        QWidget* w = qv::CommandRegistry::newForm(QStringLiteral("FrmEchange"));
        qv::CallByName(w, "Modif", idechange);
        KorvaneMain::ShowChildForm(w);
    });
}

void FrmCommande::Form_Resize() {
    Trap("FrmCommande.Form_Resize", Report, {}, [&] {
        // A minimised order waits in the main window's side bar.
        if (!KorvaneMain::FormFrame(this)->isMinimized()) return;
        QString label = QStringLiteral("Commande");
        if (!TxtNoClient->text().isEmpty()) label += QStringLiteral(" : ") + TxtNoClient->text();
        KorvaneMain::SaveWindow(this, label);
    });
}

QSize FrmCommande::outerSize() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub->size();
    return size();
}

void FrmCommande::setOuterSize(const QSize& outer) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->resize(outer);
        return;
    }
    resize(outer);
}

void FrmCommande::enforceMinimum() {
    setMinimumSize(px(LigneAffichee ? WideWidth : NarrowWidth) - 20, px(MinHeight) - 40);
}

void FrmCommande::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_sizeApplied) {
        m_sizeApplied = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            sub->resize(size());
            connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
                // Once the workspace has finished minimising it.
                if (now & Qt::WindowMinimized) QTimer::singleShot(0, this, &FrmCommande::Form_Resize);
            });
        }
    }
    Form_Activate();
}

bool FrmCommande::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtNoClient && event->type() == QEvent::MouseMove) TxtNoClient_MouseMove();
    // Enter adds the formula typed, by percentage or by weight, while its
    // entry has the focus; elsewhere it saves the line.
    if (event->type() == QEvent::FocusIn) {
        if (watched == CmbFormule || watched == TxtPourcent) SetDefaultButton(BtnAjoutFormule);
        else if (watched == TxtKg) SetDefaultButton(BtnAjoutFormuleKg);
        if (watched == CmbFormule || watched == TxtPourcent || watched == TxtKg || watched == TxtPrix)
            KorvaneMain::SelectAllText(static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::FocusOut && (watched == CmbFormule || watched == TxtPourcent || watched == TxtKg)) {
        SetDefaultButton(BtnOKProduit);
    }
    return QWidget::eventFilter(watched, event);
}

void FrmCommande::TxtNoClient_MouseMove() {
    Trap("FrmCommande.TxtNoClient_MouseMove", Report, {}, [&] { KorvaneAppFunctions::Client_MouseMove(TxtNoClient); });
}

bool FrmCommande::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && isVisible()) Form_Activate();
    return QWidget::event(event);
}

void FrmCommande::Form_Unload() {
    if (m_unloaded) return;
    m_unloaded = true;
    const QSize outer = outerSize();
    // The stored width is always the width without the line editor.
    KorvaneFunctions::ResumeNext("FrmCommande.Form_Unload", [&] {
        KorvaneFunctions::SaveSetting(QStringLiteral("Commande"), QStringLiteral("Width"),
                                      QString::number((outer.width() - (LigneAffichee ? px(Widening) : 0)) * TwipsPerPixel));
        KorvaneFunctions::SaveSetting(QStringLiteral("Commande"), QStringLiteral("Height"), QString::number(outer.height() * TwipsPerPixel));
    });
}

void FrmCommande::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QWidget::closeEvent(event);
}

namespace KorvaneAppData {

void InstallOrderWindows() {
    qv::CommandRegistry::addForm(QStringLiteral("FrmCommande"), [] { return new FrmCommande; });
}

}  // namespace KorvaneAppData

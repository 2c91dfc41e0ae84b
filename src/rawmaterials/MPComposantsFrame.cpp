#include "rawmaterials/MPComposantsFrame.h"

#include "data/DateTexts.h"
#include "rawmaterials/FrmMPHost.h"
#include "rawmaterials/MPVersions.h"
#include "shell/ErrorHandler.h"
#include "shell/InputBoxes.h"
#include "shell/ListUtils.h"
#include "shell/Platform.h"
#include "shell/Saisie.h"
#include "shell/StatusBar.h"
#include "shell/UiServices.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using KorvaneFunctions::KeyRole;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Sizes of the design, in pixels (15 twips each).
constexpr int PanelLeft = 8, PanelTop = 20;
constexpr int PanelRightMargin = 4 /* 60 twips */, PanelBottomMargin = 5 /* 80 twips */;
constexpr int VersionWidth = 85, VersionHeight = 21;  // 1275 x 315 twips
constexpr int SmallButton = 21;                       // 315 twips
constexpr int ListTop = VersionHeight + 4;
constexpr int PourcentColumn = 70;
constexpr int LabelWidth = 80, LabelRightMargin = 8 /* 120 twips */;

// Column 1 keeps the component's own name (the text may carry the marker).
constexpr int NameRole = Qt::UserRole + 2;

const QString kCompo = QStringLiteral("Compo");

QColor couleurVersion() { return QColor(RawMaterials::VersionRed, RawMaterials::VersionGreen, RawMaterials::VersionBlue); }

void setBold(QWidget* w, bool bold) {
    QFont f = w->font();
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}

}  // namespace

MPComposantsFrame::MPComposantsFrame(FrmMPHost& host, QWidget* frame) : QWidget(frame), m_host(host), m_frame(frame) {
    setObjectName(QStringLiteral("PctCompo"));

    m_btnCompoVersion << nouveauBoutonVersion(0, QStringLiteral("En cours"), QString());
    m_btnCompoVersion[0]->setToolTip(QStringLiteral("Afficher la composition en cours d'application"));

    BtnCompoVersionMenu = qv::Named(new QPushButton(QStringLiteral("..."), this), "BtnCompoVersionMenu");
    BtnCompoVersionMenu->setToolTip(QStringLiteral("Ajouter une version de composition de formule"));
    BtnAjoutCompo = qv::Named(new QPushButton(QStringLiteral("+"), this), "BtnAjoutCompo");
    BtnAjoutCompo->setToolTip(QStringLiteral("Ajouter un composant"));
    BtnSupprCompo = qv::Named(new QPushButton(QStringLiteral("-"), this), "BtnSupprCompo");
    BtnSupprCompo->setToolTip(QStringLiteral("Supprimer ce composant"));
    BtnPourcentCompo = qv::Named(new QPushButton(QStringLiteral("%"), this), "BtnPourcentCompo");
    BtnPourcentCompo->setToolTip(QStringLiteral("Afficher le pourcentage sur les étiquettes"));
    for (QPushButton* b : {BtnCompoVersionMenu, BtnAjoutCompo, BtnSupprCompo, BtnPourcentCompo}) {
        b->setAutoDefault(false);
        b->setFixedSize(SmallButton, SmallButton);
    }

    LstCompo = qv::Named(new QTreeWidget(this), "LstCompo");
    LstCompo->setColumnCount(2);
    LstCompo->setHeaderLabels({QStringLiteral("%"), QStringLiteral("Nom")});
    LstCompo->setRootIsDecorated(false);
    LstCompo->setUniformRowHeights(true);
    LstCompo->setAllColumnsShowFocus(true);
    LstCompo->setSelectionMode(QAbstractItemView::SingleSelection);
    LstCompo->setColumnWidth(0, PourcentColumn);
    LstCompo->header()->setStretchLastSection(false);
    LstCompo->setAutoFillBackground(true);

    LabelPourcent = qv::Named(new QLabel(frame), "LabelPourcent");
    LabelPourcent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelPourcent->setFixedWidth(LabelWidth);

    MnuCompoVersion = qv::Named(new QMenu(QStringLiteral("Menu composants"), this), "MnuCompoVersion");
    CmdCompoVersionAjout = qv::Named(MnuCompoVersion->addAction(QStringLiteral("Ajouter une version")), "CmdCompoVersionAjout");
    CmdCompoVersionSuppr =
        qv::Named(MnuCompoVersion->addAction(QStringLiteral("Supprimer cette version")), "CmdCompoVersionSuppr");

    connect(BtnCompoVersionMenu, &QPushButton::clicked, this, &MPComposantsFrame::BtnCompoVersionMenu_Click);
    connect(CmdCompoVersionAjout, &QAction::triggered, this, &MPComposantsFrame::CmdCompoVersionAjout_Click);
    connect(CmdCompoVersionSuppr, &QAction::triggered, this, &MPComposantsFrame::CmdCompoVersionSuppr_Click);
    connect(BtnAjoutCompo, &QPushButton::clicked, this, &MPComposantsFrame::BtnAjoutCompo_Click);
    connect(BtnSupprCompo, &QPushButton::clicked, this, &MPComposantsFrame::BtnSupprCompo_Click);
    connect(BtnPourcentCompo, &QPushButton::clicked, this, &MPComposantsFrame::BtnPourcentCompo_Click);
    connect(LstCompo, &QTreeWidget::itemDoubleClicked, this, [this] { LstCompo_DblClick(); });

    frame->installEventFilter(this);
    placer();
}

QPushButton* MPComposantsFrame::nouveauBoutonVersion(int index, const QString& caption, const QString& tag) {
    auto* b = qv::Named(new QPushButton(caption, this), "BtnCompoVersion");
    b->setProperty("Index", index);
    b->setProperty("Tag", tag);
    b->setAutoDefault(false);
    b->setFixedSize(VersionWidth, VersionHeight);
    connect(b, &QPushButton::clicked, this, [this, b] { BtnCompoVersion_Click(b->property("Index").toInt()); });
    return b;
}

bool MPComposantsFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame && event->type() == QEvent::Resize) placer();
    return QWidget::eventFilter(watched, event);
}

// The frame's resize rules: the panel and the list take the frame's size, the
// three buttons stay right-aligned with the list, the total at the frame's
// top right.
void MPComposantsFrame::placer() {
    const int w = std::max(m_frame->width() - PanelLeft - PanelRightMargin, 0);
    const int h = std::max(m_frame->height() - PanelTop - PanelBottomMargin, 0);
    setGeometry(PanelLeft, PanelTop, w, h);
    const int listWidth = std::max(w - 4, 0);
    LstCompo->setGeometry(0, ListTop, listWidth, std::max(h - ListTop - 2, 0));
    LstCompo->setColumnWidth(1, std::max(listWidth - LstCompo->columnWidth(0) - 28, 0));
    BtnPourcentCompo->move(listWidth - BtnPourcentCompo->width(), 0);
    BtnSupprCompo->move(BtnPourcentCompo->x() - BtnSupprCompo->width() - 3, 0);
    BtnAjoutCompo->move(BtnSupprCompo->x() - BtnAjoutCompo->width() - 3, 0);
    LabelPourcent->setGeometry(m_frame->width() - LabelPourcent->width() - LabelRightMargin, 0, LabelPourcent->width(),
                               PanelTop - 2);
    QPushButton* dernier = m_btnCompoVersion.last();
    BtnCompoVersionMenu->move(dernier->x() + dernier->width() + 4, 0);
}

void MPComposantsFrame::AfficherComposants() {
    reconstruireBandeau();
    ListerComposants();
}

void MPComposantsFrame::ViderComposants() { LstCompo->clear(); }

void MPComposantsFrame::reconstruireBandeau() {
    while (m_btnCompoVersion.size() > 1) delete m_btnCompoVersion.takeLast();
    const qint32 idmp = m_host.IDMPCourant();
    bool trouvee = false;
    const QStringList dates = idmp ? RawMaterials::Versions(RawMaterials::Sorte::Compo, idmp) : QStringList();
    for (const QString& date : dates) {
        QPushButton* precedent = m_btnCompoVersion.last();
        QPushButton* b = nouveauBoutonVersion(int(m_btnCompoVersion.size()),
                                              KorvaneData::StrToFormat(date, QStringLiteral("dd/mm/yyyy")), date);
        b->move(precedent->x() + precedent->width() + 4, 0);
        setTabOrder(precedent, b);
        b->show();
        m_btnCompoVersion << b;
        if (date == m_compoVersion) trouvee = true;
    }
    QPushButton* dernier = m_btnCompoVersion.last();
    BtnCompoVersionMenu->move(dernier->x() + dernier->width() + 4, 0);
    // Another raw material keeps the shown date only when it has a version of that date.
    if (!trouvee) m_compoVersion.clear();
}

void MPComposantsFrame::ListerComposants() {
    Trap("FrmMP.ListerComposants", Propagate, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (!idmp) return;
        for (QPushButton* b : m_btnCompoVersion) setBold(b, b->property("Tag").toString() == m_compoVersion);
        LstCompo->clear();
        const bool version = !m_compoVersion.isEmpty();
        const QList<RawMaterials::LigneCompo> lignes = RawMaterials::LignesCompo(idmp, m_compoVersion);
        for (const RawMaterials::LigneCompo& l : lignes) {
            auto* item = new QTreeWidgetItem(LstCompo);
            item->setData(0, KeyRole, kCompo + QString::number(l.idcompo));
            item->setText(0, RawMaterials::TextePourcent(l.pourcentcompo));
            item->setText(1, l.afficherPourcent ? l.nomcompo + QStringLiteral(" (%)") : l.nomcompo);
            item->setData(1, NameRole, l.nomcompo);
            if (l.afficherPourcent) {
                QFont f = LstCompo->font();
                f.setBold(true);
                item->setFont(0, f);
                item->setFont(1, f);
            }
        }
        if (LstCompo->topLevelItemCount() > 0) LstCompo->setCurrentItem(LstCompo->topLevelItem(0));
        QPalette p = LstCompo->palette();
        p.setColor(QPalette::Base, version ? couleurVersion() : palette().color(QPalette::Base));
        LstCompo->setPalette(p);

        const QString total = RawMaterials::TexteTotal(RawMaterials::TotalCompo(lignes));
        LabelPourcent->setText(total);
        QPalette lp = LabelPourcent->palette();
        lp.setColor(QPalette::WindowText, RawMaterials::TotalComplet(total) ? QColor(Qt::black) : QColor(255, 0, 0));
        LabelPourcent->setPalette(lp);
    });
}

qint32 MPComposantsFrame::composantSelectionne() const {
    const QTreeWidgetItem* item = LstCompo->currentItem();
    if (!item) return 0;
    return item->data(0, KeyRole).toString().mid(kCompo.size()).toInt();
}

void MPComposantsFrame::BtnCompoVersion_Click(int index) {
    Trap("FrmMP.BtnCompoVersion_Click", Report, {index}, [&] {
        if (index < 0 || index >= m_btnCompoVersion.size()) return;
        m_compoVersion = m_btnCompoVersion.at(index)->property("Tag").toString();
        ListerComposants();
    });
}

void MPComposantsFrame::BtnCompoVersionMenu_Click() {
    CmdCompoVersionSuppr->setEnabled(!m_compoVersion.isEmpty());
    MnuCompoVersion->popup(BtnCompoVersionMenu->mapToGlobal(QPoint(0, BtnCompoVersionMenu->height())));
}

void MPComposantsFrame::CmdCompoVersionAjout_Click() {
    Trap("FrmMP.CmdCompoVersionAjout_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (!idmp) return;
        if (!KorvaneMain::InputDate(QStringLiteral("Selectionnez une date d'application pour la nouvelle composition. "
                                                   "La composition de la version courante sera recopiée."),
                                    qv::SysClock().today()))
            return;
        const QString date = KorvaneData::DateToStr(KorvaneMain::InputDate1, 8);
        // Always a copy of the composition in force, whichever version is shown.
        if (!RawMaterials::CreerVersion(RawMaterials::Sorte::Compo, idmp, date)) return;
        m_compoVersion = date;
        m_host.AfficherMP();
    });
}

void MPComposantsFrame::CmdCompoVersionSuppr_Click() {
    Trap("FrmMP.CmdCompoVersionSuppr_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (m_compoVersion.isEmpty() || !idmp) return;
        RawMaterials::SupprimerVersion(RawMaterials::Sorte::Compo, idmp, m_compoVersion);
        m_host.AfficherMP();
    });
}

void MPComposantsFrame::BtnAjoutCompo_Click() {
    Trap("FrmMP.BtnAjoutCompo_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (!idmp) return;
        Saisie dlg(window());
        dlg.Add(QStringLiteral("Identifiant"), Saisie::ReadOnlyText, RawMaterials::ProchainIdLigneCompo(m_compoVersion), 0,
                QString(), QVariant(), 3);
        dlg.Add(QStringLiteral("Composant"), Saisie::DropDownList, QString(), 0, QStringLiteral("mustexist noempty"),
                RawMaterials::NomsComposants(), 3);
        dlg.Add(QStringLiteral("Pourcentage"), Saisie::Text, QString(), 10, QStringLiteral("numeric noempty"), QVariant(), 3);
        dlg.Resize(400);
        dlg.SetFocusField(dlg.CmbDropDown(2));
        qv::ShowModal(dlg);
        if (!dlg.OK()) return;
        if (RawMaterials::AjouterLigneCompo(idmp, m_compoVersion, dlg.Value(2).toString(), dlg.Value(3).toString()))
            KorvaneMain::StatusText(QStringLiteral("Composant ajouté !"), KorvaneMain::IconOK, 5000);
        m_host.AfficherMP();
    });
}

void MPComposantsFrame::LstCompo_DblClick() {
    const QTreeWidgetItem* item = LstCompo->currentItem();
    Trap("FrmMP.LstCompo_DblClick", Report, {item ? item->text(0) : QString(), item ? item->data(0, KeyRole) : QVariant()},
         [&] {
             const qint32 idmp = m_host.IDMPCourant();
             if (!idmp || !item) return;
             const std::optional<QString> reponse = qv::InputBox(QStringLiteral("Entrez une valeur en pourcentage :"),
                                                                 item->data(1, NameRole).toString(), item->text(0));
             RawMaterials::ChangerPourcentCompo(idmp, m_compoVersion, composantSelectionne(), reponse.value_or(QString()));
             ListerComposants();
         });
}

void MPComposantsFrame::BtnSupprCompo_Click() {
    Trap("FrmMP.BtnSupprCompo_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        const qint32 idcompo = composantSelectionne();
        if (!idmp || !idcompo) return;
        RawMaterials::SupprimerLigneCompo(idmp, m_compoVersion, idcompo);
        m_host.AfficherMP();
    });
}

// Turns "percentage shown on labels" on or off for the selected line.
void MPComposantsFrame::BtnPourcentCompo_Click() {
    Trap("FrmMP.BtnPourcentCompo_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        const qint32 idcompo = composantSelectionne();
        if (!idmp || !idcompo) return;
        RawMaterials::BasculerAfficherPourcent(idmp, m_compoVersion, idcompo);
        ListerComposants();
        // The same line stays selected.
        for (int i = 0; i < LstCompo->topLevelItemCount(); ++i)
            if (LstCompo->topLevelItem(i)->data(0, KeyRole).toString() == kCompo + QString::number(idcompo))
                LstCompo->setCurrentItem(LstCompo->topLevelItem(i));
    });
}

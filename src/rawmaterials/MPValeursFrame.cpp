#include "rawmaterials/MPValeursFrame.h"

#include "data/DateTexts.h"
#include "rawmaterials/FrmMPHost.h"
#include "rawmaterials/MPVersions.h"
#include "shell/ErrorHandler.h"
#include "shell/InputBoxes.h"
#include "shell/ListUtils.h"
#include "shell/Platform.h"
#include "shell/SettingsStore.h"
#include "shell/TextUtils.h"
#include "shell/UiServices.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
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
constexpr int ValeurColumn = 70;
constexpr int CheckWidth = 100, CheckRightMargin = 8 /* 120 twips */;

const QString kVal = QStringLiteral("Val");

void setBold(QWidget* w, bool bold) {
    QFont f = w->font();
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}

}  // namespace

MPValeursFrame::MPValeursFrame(FrmMPHost& host, QWidget* frame) : QWidget(frame), m_host(host), m_frame(frame) {
    setObjectName(QStringLiteral("PctVal"));

    m_btnValVersion << nouveauBoutonVersion(0, QStringLiteral("En cours"), QString());

    BtnValVersionMenu = qv::Named(new QPushButton(QStringLiteral("..."), this), "BtnValVersionMenu");
    BtnValVersionMenu->setToolTip(QStringLiteral("Ajouter une version"));
    BtnValVersionMenu->setAutoDefault(false);
    BtnValVersionMenu->setFixedSize(SmallButton, SmallButton);

    LstVal = qv::Named(new QTreeWidget(this), "LstVal");
    LstVal->setColumnCount(2);
    LstVal->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("%")});
    LstVal->setRootIsDecorated(false);
    LstVal->setUniformRowHeights(true);
    LstVal->setAllColumnsShowFocus(true);
    LstVal->setSelectionMode(QAbstractItemView::SingleSelection);
    LstVal->header()->setStretchLastSection(false);
    LstVal->setAutoFillBackground(true);

    ChkMasquerValVides = qv::Named(new QCheckBox(QStringLiteral("Masquer vides"), frame), "ChkMasquerValVides");
    ChkMasquerValVides->setFixedWidth(std::max(CheckWidth, ChkMasquerValVides->sizeHint().width()));

    MnuValVersion = qv::Named(new QMenu(QStringLiteral("Menu valeurs nutritionnelles"), this), "MnuValVersion");
    CmdValVersionAjout = qv::Named(MnuValVersion->addAction(QStringLiteral("Ajouter une version")), "CmdValVersionAjout");
    CmdValVersionSuppr = qv::Named(MnuValVersion->addAction(QStringLiteral("Supprimer cette version")), "CmdValVersionSuppr");

    // A change of the box, by the user or by the window at opening, runs the handler.
    connect(ChkMasquerValVides, &QCheckBox::toggled, this, &MPValeursFrame::ChkMasquerValVides_Click);
    connect(BtnValVersionMenu, &QPushButton::clicked, this, &MPValeursFrame::BtnValVersionMenu_Click);
    connect(CmdValVersionAjout, &QAction::triggered, this, &MPValeursFrame::CmdValVersionAjout_Click);
    connect(CmdValVersionSuppr, &QAction::triggered, this, &MPValeursFrame::CmdValVersionSuppr_Click);
    connect(LstVal, &QTreeWidget::itemDoubleClicked, this, [this] { LstVal_DblClick(); });

    frame->installEventFilter(this);
    placer();
}

QPushButton* MPValeursFrame::nouveauBoutonVersion(int index, const QString& caption, const QString& tag) {
    auto* b = qv::Named(new QPushButton(caption, this), "BtnValVersion");
    b->setProperty("Index", index);
    b->setProperty("Tag", tag);
    b->setAutoDefault(false);
    b->setFixedSize(VersionWidth, VersionHeight);
    connect(b, &QPushButton::clicked, this, [this, b] { BtnValVersion_Click(b->property("Index").toInt()); });
    return b;
}

bool MPValeursFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frame && event->type() == QEvent::Resize) placer();
    return QWidget::eventFilter(watched, event);
}

// The panel and the list take the frame's size; "Masquer vides" at the frame's top right.
void MPValeursFrame::placer() {
    const int w = std::max(m_frame->width() - PanelLeft - PanelRightMargin, 0);
    const int h = std::max(m_frame->height() - PanelTop - PanelBottomMargin, 0);
    setGeometry(PanelLeft, PanelTop, w, h);
    const int listWidth = std::max(w - 4, 0);
    LstVal->setGeometry(0, ListTop, listWidth, std::max(h - ListTop - 2, 0));
    LstVal->setColumnWidth(1, ValeurColumn);
    LstVal->setColumnWidth(0, std::max(listWidth - ValeurColumn - 28, 0));
    const int checkWidth = ChkMasquerValVides->width();
    ChkMasquerValVides->setGeometry(m_frame->width() - checkWidth - CheckRightMargin, 0, checkWidth, PanelTop - 2);
    QPushButton* dernier = m_btnValVersion.last();
    BtnValVersionMenu->move(dernier->x() + dernier->width() + 4, 0);
}

void MPValeursFrame::AfficherValeurs() {
    reconstruireBandeau();
    ListerVal();
}

void MPValeursFrame::ViderValeurs() {
    for (int i = 0; i < LstVal->topLevelItemCount(); ++i) LstVal->topLevelItem(i)->setText(1, QString());
}

void MPValeursFrame::SetMasquerVides(bool masquer) { ChkMasquerValVides->setChecked(masquer); }

void MPValeursFrame::reconstruireBandeau() {
    while (m_btnValVersion.size() > 1) delete m_btnValVersion.takeLast();
    const qint32 idmp = m_host.IDMPCourant();
    bool trouvee = false;
    const QStringList dates = idmp ? RawMaterials::Versions(RawMaterials::Sorte::Val, idmp) : QStringList();
    for (const QString& date : dates) {
        QPushButton* precedent = m_btnValVersion.last();
        QPushButton* b =
            nouveauBoutonVersion(int(m_btnValVersion.size()), KorvaneData::StrToFormat(date, QStringLiteral("dd/mm/yyyy")), date);
        b->move(precedent->x() + precedent->width() + 4, 0);
        setTabOrder(precedent, b);
        b->show();
        m_btnValVersion << b;
        if (date == m_valVersion) trouvee = true;
    }
    QPushButton* dernier = m_btnValVersion.last();
    BtnValVersionMenu->move(dernier->x() + dernier->width() + 4, 0);
    if (!trouvee) m_valVersion.clear();
}

void MPValeursFrame::ListerVal() {
    Trap("FrmMP.ListerVal", Propagate, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (!idmp) return;
        for (QPushButton* b : m_btnValVersion) setBold(b, b->property("Tag").toString() == m_valVersion);
        LstVal->clear();
        QList<RawMaterials::LigneVal> lignes = RawMaterials::ListeValeurs(idmp, m_valVersion);
        if (ChkMasquerValVides->isChecked()) lignes = RawMaterials::SansValeursVides(lignes);
        QFont gras = LstVal->font();
        gras.setBold(true);
        for (const RawMaterials::LigneVal& l : lignes) {
            auto* item = new QTreeWidgetItem(LstVal);
            item->setText(0, l.texte);
            if (l.entete) {
                item->setFont(0, gras);
            } else {
                item->setData(0, KeyRole, kVal + QString::number(l.idval));
                item->setText(1, l.valeur);
            }
        }
        QPalette p = LstVal->palette();
        p.setColor(QPalette::Base, m_valVersion.isEmpty()
                                       ? palette().color(QPalette::Base)
                                       : QColor(RawMaterials::VersionRed, RawMaterials::VersionGreen, RawMaterials::VersionBlue));
        LstVal->setPalette(p);
    });
}

void MPValeursFrame::ChkMasquerValVides_Click() {
    Trap("FrmMP.ChkMasquerValVides_Click", Report, {ChkMasquerValVides->isChecked()}, [&] {
        KorvaneFunctions::SaveSetting(QStringLiteral("MP"), QStringLiteral("MasquerValVides"),
                                      ChkMasquerValVides->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        ListerVal();
    });
}

void MPValeursFrame::LstVal_DblClick() {
    QTreeWidgetItem* item = LstVal->currentItem();
    Trap("FrmMP.LstVal_DblClick", Report, {item ? item->text(0) : QString(), item ? item->data(0, KeyRole) : QVariant()}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        // A category header names no value line.
        if (!idmp || !item || item->data(0, KeyRole).toString().isEmpty()) return;
        const qint32 idval = item->data(0, KeyRole).toString().mid(kVal.size()).toInt();
        const std::optional<QString> reponse =
            qv::InputBox(QStringLiteral("Entrez une valeur (0 pour supprimer) :"), QStringLiteral("Modifier une valeur"),
                         KorvaneFunctions::Decimales(item->text(1)));
        if (!reponse) return;
        QString nouvelle;
        // The list is not rebuilt: a value removed while empty values are hidden stays, empty.
        if (RawMaterials::ChangerValeur(idmp, m_valVersion, idval, *reponse, &nouvelle) != RawMaterials::ChangementVal::Aucun)
            item->setText(1, nouvelle);
    });
}

void MPValeursFrame::BtnValVersion_Click(int index) {
    Trap("FrmMP.BtnValVersion_Click", Report, {index}, [&] {
        if (index < 0 || index >= m_btnValVersion.size()) return;
        m_valVersion = m_btnValVersion.at(index)->property("Tag").toString();
        ListerVal();
    });
}

void MPValeursFrame::BtnValVersionMenu_Click() {
    CmdValVersionSuppr->setEnabled(!m_valVersion.isEmpty());
    MnuValVersion->popup(BtnValVersionMenu->mapToGlobal(QPoint(0, BtnValVersionMenu->height())));
}

void MPValeursFrame::CmdValVersionAjout_Click() {
    Trap("FrmMP.CmdValVersionAjout_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (!idmp) return;
        if (!KorvaneMain::InputDate(QStringLiteral("Selectionnez une date d'application pour les nouvelles valeurs. "
                                                   "Les valeurs de la version courante seront recopiées."),
                                    qv::SysClock().today()))
            return;
        const QString date = KorvaneData::DateToStr(KorvaneMain::InputDate1, 8);
        if (!RawMaterials::CreerVersion(RawMaterials::Sorte::Val, idmp, date)) return;
        m_valVersion = date;
        m_host.AfficherMP();
    });
}

void MPValeursFrame::CmdValVersionSuppr_Click() {
    Trap("FrmMP.CmdValVersionSuppr_Click", Report, {}, [&] {
        const qint32 idmp = m_host.IDMPCourant();
        if (m_valVersion.isEmpty() || !idmp) return;
        RawMaterials::SupprimerVersion(RawMaterials::Sorte::Val, idmp, m_valVersion);
        m_host.AfficherMP();
    });
}

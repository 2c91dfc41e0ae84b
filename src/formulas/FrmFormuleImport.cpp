#include "formulas/FrmFormuleImport.h"

#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/TextUtils.h"
#include "base/UiServices.h"
#include "shell/CommandRegistry.h"
#include "shell/FieldValidation.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"
#include "shelldb/DbListUtils.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using Formulas::StatusRole;

namespace {

constexpr int ListTop = 214;
constexpr int ListWidth = 500;
constexpr int ListHeight = 300;

// Only the percentage is edited in place.
class PercentOnly : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return index.column() == 0 ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
    }
};

}  // namespace

namespace Formulas {

QIcon StatusPicture(int statut) {
    using namespace KorvaneMain;
    // Pictures of the shared list, told apart: 9 "will change", 10 "ready".
    int picture = qv::IconBlank;
    switch (statut) {
    case StatutIdentique: picture = qv::IconSave2; break;
    case LigneIdentique: picture = qv::IconSave1; break;
    case StatutTotal: picture = qv::IconError1; break;
    case StatutErreur: picture = qv::IconError2; break;
    case StatutAEcrire: picture = qv::IconWrite; break;
    case StatutOK: picture = qv::IconOK; break;
    default: break;
    }
    FrmKorvaneMain* main = FrmKorvaneMain::instance();
    return main && main->ImgLstStatus.size() > picture ? QIcon(main->ImgLstStatus.at(picture)) : QIcon();
}

}  // namespace Formulas

FrmFormuleImport::FrmFormuleImport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmFormuleImport"));
    setWindowTitle(QStringLiteral("Import de formules"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(sizeHint());

    LstFormules = qv::Named(new QTreeWidget(this), "LstFormules");
    LstFormules->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Nom formule"), QStringLiteral("Corresp. interne"),
                                  QStringLiteral("% total"), QStringLiteral("Date et heure")});
    LstFormules->setRootIsDecorated(false);
    LstFormules->setGeometry(8, 8, 884, 180);
    LstFormules->setColumnWidth(0, 140);
    LstFormules->setColumnWidth(1, 260);
    LstFormules->setColumnWidth(2, 200);
    LstFormules->setColumnWidth(3, 80);

    LblFormule = qv::Named(new QLabel(QStringLiteral("Formule à importer :"), this), "LblFormule");
    LblFormule->setGeometry(8, ListTop - 20, 300, 18);
    LblActuelle = qv::Named(new QLabel(QStringLiteral("Formule actuelle :"), this), "LblActuelle");
    LblActuelle->setGeometry(ListWidth + 20, ListTop - 20, 300, 18);
    LstMP = makeList(this, "LstMP");
    LstMP->show();
    LstMPActuelles = qv::Named(new QTreeWidget(this), "LstMPActuelles");
    LstMPActuelles->setHeaderLabels({QStringLiteral("%"), QStringLiteral("MP"), QString()});
    LstMPActuelles->setRootIsDecorated(false);
    LstMPActuelles->setGeometry(ListWidth + 20, ListTop, 372, ListHeight);
    LstMPActuelles->setColumnWidth(0, 70);
    LstMPActuelles->setColumnWidth(1, 280);
    LstMPActuelles->setColumnHidden(2, true);
    LstMPActuelles->hide();

    const int y = ListTop + ListHeight + 8;
    CmbNomMP = qv::Named(new QComboBox(this), "CmbNomMP");
    CmbNomMP->setEditable(true);
    CmbNomMP->setGeometry(8, y, 260, 24);
    BtnModifier = qv::Named(new QPushButton(QStringLiteral("Modifier"), this), "BtnModifier");
    BtnModifier->setGeometry(274, y, 80, 25);
    BtnPlus = qv::Named(new QPushButton(QStringLiteral("↑"), this), "BtnPlus");
    BtnPlus->setGeometry(362, y, 40, 25);
    BtnMoins = qv::Named(new QPushButton(QStringLiteral("↓"), this), "BtnMoins");
    BtnMoins->setGeometry(406, y, 40, 25);
    BtnSuppr = qv::Named(new QPushButton(QStringLiteral("-"), this), "BtnSuppr");
    BtnSuppr->setGeometry(450, y, 40, 25);
    BtnOK = qv::Named(new QPushButton(QStringLiteral("&Importer"), this), "BtnOK");
    BtnOK->setGeometry(700, y + 40, 90, 25);
    BtnFermer = qv::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnFermer->setGeometry(800, y + 40, 90, 25);
    TmrRecalc = new QTimer(this);
    TmrRecalc->setObjectName(QStringLiteral("TmrRecalc"));
    TmrRecalc->setInterval(200);
    TmrRecalc->setSingleShot(true);

    connect(LstFormules, &QTreeWidget::itemSelectionChanged, this, &FrmFormuleImport::LstFormules_ItemClick);
    connect(BtnModifier, &QPushButton::clicked, this, &FrmFormuleImport::BtnModifier_Click);
    connect(BtnPlus, &QPushButton::clicked, this, &FrmFormuleImport::BtnPlus_Click);
    connect(BtnMoins, &QPushButton::clicked, this, &FrmFormuleImport::BtnMoins_Click);
    connect(BtnSuppr, &QPushButton::clicked, this, &FrmFormuleImport::BtnSuppr_Click);
    connect(BtnOK, &QPushButton::clicked, this, &FrmFormuleImport::BtnOK_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmFormuleImport::BtnFermer_Click);
    connect(TmrRecalc, &QTimer::timeout, this, &FrmFormuleImport::TmrRecalc_Timer);
    connect(LstMPActuelles->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        KorvaneFunctions::SortListView(LstMPActuelles, c == 0 ? 2 : c);
    });

    Trap("FrmFormuleImport.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        KorvaneAppConfig::FillCombo(CmbNomMP, KorvaneAppData::GetMPList(false, 0));
        CmbNomMP->setCurrentIndex(-1);
    });
}

FrmFormuleImport::~FrmFormuleImport() = default;

QTreeWidget* FrmFormuleImport::makeList(QWidget* parent, const char* name) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setHeaderLabels({QStringLiteral("%"), QStringLiteral("MP"), QStringLiteral("MP Allix"), QString()});
    l->setRootIsDecorated(false);
    l->setGeometry(8, ListTop, ListWidth, ListHeight);
    l->setColumnWidth(0, 70);
    l->setColumnWidth(1, 200);
    l->setColumnWidth(2, 200);
    l->setColumnHidden(3, true);  // the sort key
    l->setItemDelegate(new PercentOnly(l));
    l->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    l->hide();
    connect(l, &QTreeWidget::itemSelectionChanged, this, &FrmFormuleImport::LstMP_ItemClick);
    connect(l, &QTreeWidget::itemChanged, this, &FrmFormuleImport::lineEdited);
    connect(l->header(), &QHeaderView::sectionClicked, this, &FrmFormuleImport::sortOn);
    return l;
}

bool FrmFormuleImport::Import(const QString& file) {
    return Trap("FrmFormuleImport.Import", Propagate, {file}, [&] {
        if (!Formulas::EstFichierAllix(Formulas::ContenuFichier(file))) return false;
        return ImportAllix(file);
    });
}

bool FrmFormuleImport::ImportAllix(const QString& file) {
    return Trap("FrmFormuleImport.ImportAllix", Propagate, {file}, [&] {
        setWindowTitle(QStringLiteral("Import de formules depuis Allix"));
        const QList<Formulas::AllixFormule> read = Formulas::LireAllix(Formulas::ContenuFichier(file));
        syncChecks();
        m_model.Ajouter(read);
        while (m_lists.size() < m_model.formules.size()) {
            QTreeWidget* l = makeList(this, "LstMP");
            l->setObjectName(QStringLiteral("LstMP(%1)").arg(m_lists.size() + 1));
            m_lists << l;
        }
        for (int i = 1; i <= m_model.formules.size(); ++i) render(i);
        return true;
    });
}

void FrmFormuleImport::syncChecks() {
    for (int i = 0; i < m_model.formules.size() && i < LstFormules->topLevelItemCount(); ++i)
        m_model.formules[i].coche = LstFormules->topLevelItem(i)->checkState(0) == Qt::Checked;
}

void FrmFormuleImport::renderFormula(int index) {
    const Formulas::FormuleImport& f = m_model.formules[index - 1];
    while (LstFormules->topLevelItemCount() < index) {
        auto* item = new QTreeWidgetItem(LstFormules);
        item->setCheckState(0, Qt::Unchecked);
    }
    QTreeWidgetItem* item = LstFormules->topLevelItem(index - 1);
    const QStringList texts{f.code, f.nom, f.corresp, f.total, f.dateHeure};
    for (int c = 0; c < texts.size(); ++c) item->setText(c, texts[c]);
    item->setData(0, KorvaneFunctions::TagRole, f.idformule);
    item->setData(0, StatusRole, f.statut);
    item->setIcon(0, Formulas::StatusPicture(f.statut));
    item->setToolTip(0, f.infobulle);
}

void FrmFormuleImport::render(int index) {
    renderFormula(index);
    QTreeWidget* l = ListeMP(index);
    const QList<Formulas::LigneImport>& lines = m_model.formules[index - 1].lignes;
    m_rendering = true;
    l->clear();
    for (const Formulas::LigneImport& line : lines) {
        auto* item = new QTreeWidgetItem(l, {line.pourcent, line.nommp, line.mpAllix, line.cle});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(0, KorvaneFunctions::TagRole, line.idmp);
        item->setData(0, StatusRole, line.icone);
        item->setIcon(0, Formulas::StatusPicture(line.icone));
    }
    m_rendering = false;
}

int FrmFormuleImport::selectedFormula() const {
    const QList<QTreeWidgetItem*> sel = LstFormules->selectedItems();
    return sel.isEmpty() ? 0 : LstFormules->indexOfTopLevelItem(sel.first()) + 1;
}

int FrmFormuleImport::selectedLine(int formula) const {
    QTreeWidget* l = ListeMP(formula);
    if (!l) return -1;
    const QList<QTreeWidgetItem*> sel = l->selectedItems();
    return sel.isEmpty() ? -1 : l->indexOfTopLevelItem(sel.first());
}

void FrmFormuleImport::VerifFormule(int index) {
    m_model.VerifFormule(index - 1);
    render(index);
}

void FrmFormuleImport::LstFormules_ItemClick() {
    Trap("FrmFormuleImport.LstFormules_ItemClick", Report, {}, [&] {
        const int f = selectedFormula();
        if (f == 0) return;
        LstMP->hide();
        for (int i = 1; i <= m_lists.size(); ++i) m_lists[i - 1]->setVisible(i == f);
        const qint32 id = m_model.formules[f - 1].idformule;
        LstMPActuelles->clear();
        if (id <= 0) {
            LstMPActuelles->hide();
            return;
        }
        qv::RecordSet rs = KorvaneData::OpenReq(
            QStringLiteral("SELECT idmp, pourcentmp FROM formule_mp WHERE idformulecompo = ? ORDER BY idformulemp;"),
            {KorvaneAppData::GetFormuleCompoID(id)});
        for (; !rs.Eof(); rs.MoveNext()) {
            const double p = rs.Field("pourcentmp").toDouble();
            new QTreeWidgetItem(LstMPActuelles, {Compat::CStr(Compat::CSng(p)), KorvaneAppData::GetMPName(rs.Field("idmp").toInt()),
                                                 Formulas::CleTri(p)});
        }
        KorvaneData::CloseRs(rs);
        LstMPActuelles->show();
    });
}

void FrmFormuleImport::LstMP_ItemClick() {
    const int f = selectedFormula();
    const int line = selectedLine(f);
    if (line < 0) return;
    CmbNomMP->setCurrentText(m_model.formules[f - 1].lignes[line].nommp);
}

void FrmFormuleImport::lineEdited(QTreeWidgetItem* item, int column) {
    if (m_rendering || column != 0) return;
    auto* list = item->treeWidget();
    const int f = int(m_lists.indexOf(list)) + 1;
    if (f == 0) return;
    const int line = list->indexOfTopLevelItem(item);
    Formulas::LigneImport& l = m_model.formules[f - 1].lignes[line];
    const QString typed = item->text(0);
    const QString text = KorvaneFunctions::Decimales(typed);
    if (!Compat::IsNumeric(text)) {
        m_rendering = true;
        item->setText(0, l.pourcent);
        m_rendering = false;
        KorvaneMain::ErreurInvalide(list, QStringLiteral("Le pourcentage"));
        return;
    }
    l.pourcent = typed;
    l.cle = Formulas::CleTri(Compat::CDbl(text));
    m_rendering = true;
    item->setText(3, l.cle);
    m_rendering = false;
    // The check reads the list once it holds the new text.
    TmrRecalc->setProperty("tag", f);
    TmrRecalc->start();
}

void FrmFormuleImport::TmrRecalc_Timer() {
    TmrRecalc->stop();
    const int f = TmrRecalc->property("tag").toInt();
    if (f >= 1 && f <= m_model.formules.size()) VerifFormule(f);
}

void FrmFormuleImport::BtnModifier_Click() {
    Trap("FrmFormuleImport.BtnModifier_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 0) return;
        const qint32 idmp = KorvaneAppData::GetMPID(CmbNomMP->currentText());
        if (idmp == 0) return KorvaneMain::Erreur(CmbNomMP, QStringLiteral("Nom MP"));
        Formulas::LigneImport& l = m_model.formules[f - 1].lignes[line];
        l.nommp = CmbNomMP->currentText();
        l.idmp = idmp;
        l.icone = Formulas::StatutOK;
        VerifFormule(f);
        ListeMP(f)->topLevelItem(line)->setSelected(true);
    });
}

void FrmFormuleImport::BtnPlus_Click() {
    Trap("FrmFormuleImport.BtnPlus_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 1) return;
        m_model.formules[f - 1].lignes.move(line, line - 1);
        VerifFormule(f);
        ListeMP(f)->topLevelItem(line - 1)->setSelected(true);
    });
}

void FrmFormuleImport::BtnMoins_Click() {
    Trap("FrmFormuleImport.BtnMoins_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 0 || line + 1 >= m_model.formules[f - 1].lignes.size()) return;
        m_model.formules[f - 1].lignes.move(line, line + 1);
        VerifFormule(f);
        ListeMP(f)->topLevelItem(line + 1)->setSelected(true);
    });
}

void FrmFormuleImport::BtnSuppr_Click() {
    Trap("FrmFormuleImport.BtnSuppr_Click", Report, {}, [&] {
        const int f = selectedFormula();
        const int line = selectedLine(f);
        if (line < 0) return;
        m_model.formules[f - 1].lignes.removeAt(line);
        VerifFormule(f);
    });
}

// Every formula's lines sorted alike, so that they keep the same order.
void FrmFormuleImport::sortOn(int column) {
    const int on = column == 0 ? 3 : column;
    m_sortAscending = m_sortColumn == on ? !m_sortAscending : true;
    m_sortColumn = on;
    auto field = [on](const Formulas::LigneImport& l) {
        return on == 1 ? l.nommp : on == 2 ? l.mpAllix : l.cle;
    };
    for (int i = 1; i <= m_model.formules.size(); ++i) {
        auto& lines = m_model.formules[i - 1].lignes;
        std::stable_sort(lines.begin(), lines.end(), [&](const auto& a, const auto& b) {
            const int c = field(a).compare(field(b), Qt::CaseInsensitive);
            return m_sortAscending ? c < 0 : c > 0;
        });
        render(i);
    }
}

void FrmFormuleImport::BtnOK_Click() {
    Trap("FrmFormuleImport.BtnOK_Click", Report, {}, [&] {
        syncChecks();
        switch (m_model.Refus()) {
        case Formulas::ImportFormules::StatutRefuse:
            return KorvaneMain::ErreurPerso(LstFormules, QStringLiteral("Seules les formules OK ou avec avertissements peuvent être importées"));
        case Formulas::ImportFormules::AucuneCochee:
            return KorvaneMain::ErreurPerso(LstFormules, QStringLiteral("Aucune formule sélectionnée pour import."));
        case Formulas::ImportFormules::Accepte: break;
        }
        if (qv::MsgBox(Formulas::QuestionImport(m_model.NombreCoches()), qv::MsgIcon::Question, qv::MsgButtons::YesNo) != qv::MsgAnswer::Yes)
            return;
        qv::StatusText(QStringLiteral("Import en cours..."), qv::IconWait1, 0);
        double start = 0;
        qv::StatusProgress(start);
        m_model.Importer(qv::SysClock().now(), [](double p) { qv::StatusProgress(p); });
        qv::StatusText(QStringLiteral("Import terminé !"), qv::IconOK, 5000);
        qv::CommandRegistry::unloadForm(this);
    });
}

void FrmFormuleImport::BtnFermer_Click() { qv::CommandRegistry::unloadForm(this); }

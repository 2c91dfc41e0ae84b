/*
 * Lets the user edit the named value lists: choose a list, see its values, add or remove one. The
 * combo box and m_ids are filled side by side, so a position in one gives the id in the other.
 * Choosing a list reloads the values, clicking a value copies it to the text field, and both
 * buttons work on that field's text, then reload the list and empty the field.
 */
#include "shelldb/FrmListes.h"

#include "data/AppConfig.h"
#include "shelldb/DbListUtils.h"
#include "shelldb/FieldLengths.h"
#include "data/AppData.h"
#include "base/ErrorHandler.h"
#include "shell/WindowProcs.h"
#include "shelldb/ValueLists.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

FrmListes::FrmListes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmListes"));
    setWindowTitle(QStringLiteral("Gestion des listes"));
    resize(280, 330);

    CmbNom = new QComboBox(this);
    CmbNom->setObjectName(QStringLiteral("CmbNom"));
    LstListe = new QListWidget(this);
    LstListe->setObjectName(QStringLiteral("LstListe"));
    TxtAjout = new QLineEdit(this);
    TxtAjout->setObjectName(QStringLiteral("TxtAjout"));
    BtnAjout = new QPushButton(QStringLiteral("+"), this);
    BtnAjout->setObjectName(QStringLiteral("BtnAjout"));
    BtnSuppr = new QPushButton(QStringLiteral("-"), this);
    BtnSuppr->setObjectName(QStringLiteral("BtnSuppr"));
    for (QPushButton* b : {BtnAjout, BtnSuppr}) b->setFixedWidth(28);

    auto* entry = new QHBoxLayout;
    entry->addWidget(TxtAjout, 1);
    entry->addWidget(BtnAjout);
    entry->addWidget(BtnSuppr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(CmbNom);
    layout->addWidget(LstListe, 1);
    layout->addLayout(entry);

    connect(CmbNom, &QComboBox::currentIndexChanged, this, &FrmListes::CmbNom_Click);
    connect(LstListe, &QListWidget::itemClicked, this, &FrmListes::LstListe_Click);
    // Moving through the list with the keyboard copies the value too. Row -1 means that no row is
    // current, as after clearing the list, and leaves the text alone.
    connect(LstListe, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) LstListe_Click();
    });
    connect(BtnAjout, &QPushButton::clicked, this, &FrmListes::BtnAjout_Click);
    connect(BtnSuppr, &QPushButton::clicked, this, &FrmListes::BtnSuppr_Click);
    // Enter in the value field adds it.
    connect(TxtAjout, &QLineEdit::returnPressed, this, &FrmListes::BtnAjout_Click);

    // Comes last because it needs the widgets created above.
    Form_Load();
}

void FrmListes::Form_Load() {
    Trap("FrmListes.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        // The first entry added to an empty box becomes current, which would call CmbNom_Click
        // before m_ids has its id. Signals stay off until loading ends, so the first list is shown
        // by the direct call below.
        const QSignalBlocker quiet(CmbNom);
        CmbNom->clear();
        m_ids.clear();
        for (const auto& list : ShellDb::ValueLists::Names()) {
            CmbNom->addItem(list.name);
            m_ids << list.id;
        }
        CmbNom->setCurrentIndex(-1);
        if (CmbNom->count() > 0) {
            CmbNom->setCurrentIndex(0);
            CmbNom_Click();
        }
    });
}

QString FrmListes::chosenId() const {
    const int i = CmbNom->currentIndex();
    // Gives an empty id when nothing is chosen, on which both buttons do nothing.
    return i >= 0 && i < m_ids.size() ? m_ids[i] : QString();
}

void FrmListes::refresh() { ShellDb::FillCombo(LstListe, KorvaneData::GetList(CmbNom->currentText())); }

void FrmListes::CmbNom_Click() {
    Trap("FrmListes.CmbNom_Click", Report, {}, [&] { refresh(); });
}

void FrmListes::LstListe_Click() {
    Trap("FrmListes.LstListe_Click", Report, {}, [&] {
        if (QListWidgetItem* item = LstListe->currentItem()) TxtAjout->setText(item->text());
    });
}

void FrmListes::BtnAjout_Click() {
    Trap("FrmListes.BtnAjout_Click", Report, {}, [&] {
        const QString id = chosenId();
        if (TxtAjout->text().isEmpty() || id.isEmpty()) return;
        // Told on the field, not the engine's refusal of a value longer than the list keeps.
        if (!ShellDb::FitsColumn(TxtAjout, TxtAjout->text(), "liste_element", "texteelement")) return;
        ShellDb::ValueLists::AddValue(id, TxtAjout->text());
        refresh();
        // Reached after the value is stored and the list reloaded: an exception or a refused
        // length leaves the text in place to be corrected.
        TxtAjout->clear();
    });
}

void FrmListes::BtnSuppr_Click() {
    Trap("FrmListes.BtnSuppr_Click", Report, {}, [&] {
        const QString id = chosenId();
        if (TxtAjout->text().isEmpty() || id.isEmpty()) return;
        // Removes the value written in the field, which may differ from the highlighted row if the
        // user has edited it since.
        ShellDb::ValueLists::RemoveValue(id, TxtAjout->text());
        refresh();
        TxtAjout->clear();
    });
}

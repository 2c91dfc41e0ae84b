/*
 * Builds the import window entirely in its constructor: it makes the named controls, stacks the
 * choices, the values row and the buttons, and hands the finished window to InitForm. The controls
 * are children of the window, so Qt deletes them with it.
 */
#include "shell/FrmImport.h"

#include "shell/WindowProcs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrmImport::FrmImport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmImport"));
    setWindowTitle(QStringLiteral("Importation de données"));

    // Makes a check box owned by the window; its object name repeats the member name, so it can be
    // found by that name.
    auto check = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    ChkLienFabPlanning = check("ChkLienFabPlanning", QStringLiteral("Lien fab / planning"));
    ChkPlanning = check("ChkPlanning", QStringLiteral("Planning"));
    ChkFabrications = check("ChkFabrications", QStringLiteral("Fabrications"));
    ChkListes = check("ChkListes", QStringLiteral("Listes"));
    ChkVracSacs = check("ChkVracSacs", QStringLiteral("Vrac > Sacs"));
    ChkEntreesMP = check("ChkEntreesMP", QStringLiteral("Entrées MP"));
    ChkStocks = check("ChkStocks", QStringLiteral("Stocks"));
    ChkMP = check("ChkMP", QStringLiteral("Matières premières"));
    ChkFormules = check("ChkFormules", QStringLiteral("Formules"));
    ChkCDC = check("ChkCDC", QStringLiteral("Cahiers des charges"));
    ChkContrats = check("ChkContrats", QStringLiteral("Contrats / échanges / bonis"));
    ChkClients = check("ChkClients", QStringLiteral("Clients"));
    ChkIDe = check("ChkIDe", QString());

    TxtVal1 = new QLineEdit(this);
    TxtVal1->setObjectName(QStringLiteral("TxtVal1"));
    TxtVal2 = new QLineEdit(this);
    TxtVal2->setObjectName(QStringLiteral("TxtVal2"));
    BtnImporter = new QPushButton(QStringLiteral("&Importer"), this);
    BtnImporter->setObjectName(QStringLiteral("BtnImporter"));
    BtnInverserIDMP = new QPushButton(QStringLiteral("Inverser ID MP"), this);
    BtnInverserIDMP->setObjectName(QStringLiteral("BtnInverserIDMP"));

    auto* grid = new QGridLayout;
    // The order here decides the place in the grid. ChkIDe is left out because it stands beside
    // the two text fields.
    const QList<QCheckBox*> boxes{ChkLienFabPlanning, ChkPlanning, ChkFabrications, ChkListes, ChkVracSacs, ChkEntreesMP,
                                  ChkStocks,          ChkMP,       ChkFormules,     ChkCDC,    ChkContrats, ChkClients};
    // Fills six rows downwards, then starts the next column: index 7 (ChkMP) lands in row 1,
    // column 1.
    for (int i = 0; i < boxes.size(); ++i) grid->addWidget(boxes[i], i % 6, i / 6);
    auto* values = new QHBoxLayout;
    values->addWidget(ChkIDe);
    values->addWidget(TxtVal1);
    values->addWidget(TxtVal2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnInverserIDMP);
    buttons->addWidget(BtnImporter);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(values);
    layout->addLayout(buttons);

    // Comes last because the controls must exist before InitForm is given the window.
    KorvaneMain::InitForm(this);
}

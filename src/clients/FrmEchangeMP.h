#pragma once
// "Céréales": the exchange cereals (add, modify, delete), the raw materials
// that count as each (FrmEchangeCompo) and the editing of the three
// deduction grids as text.
#include "clients/Cereals.h"

#include <QWidget>

class QMenu;
class QPushButton;
class QTreeWidget;

class FrmEchangeMP : public QWidget {
    Q_OBJECT
public:
    explicit FrmEchangeMP(QWidget* parent = nullptr);

    QTreeWidget* LstMP;
    QPushButton* BtnAjouter;
    QPushButton* BtnModifier;
    QPushButton* BtnSupprimer;
    QPushButton* BtnPopup;
    QPushButton* BtnFermer;
    QMenu* MnuCereales;

    void Lister();

public slots:
    void BtnAjouter_Click();
    void BtnModifier_Click();
    void BtnSupprimer_Click();
    void BtnPopup_Click();
    void BtnFermer_Click();
    void CmdListeMP_Click();
    void CmdHumidite_Click();
    void CmdImpurete_Click();
    void CmdPS_Click();

    QSize sizeHint() const override { return {540, 340}; }

protected:
    void showEvent(QShowEvent* event) override;
    bool m_cadre = false;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void editGrid(Clients::GrilleEchange g, const char* procedure);
};

// The raw materials of one cereal (one shared window, opened by FrmEchangeMP).
class FrmEchangeCompo : public QWidget {
    Q_OBJECT
public:
    explicit FrmEchangeCompo(QWidget* parent = nullptr);

    qint32 IDEchangeMP = 0;
    QString NomEchangeMP;

    QTreeWidget* LstMP;
    QPushButton* BtnAjouter;
    QPushButton* BtnModifier;
    QPushButton* BtnSupprimer;
    QPushButton* BtnFermer;

    void Lister();

public slots:
    void BtnAjouter_Click();
    void BtnModifier_Click();
    void BtnSupprimer_Click();
    void BtnFermer_Click();

    QSize sizeHint() const override { return {500, 320}; }

protected:
    void showEvent(QShowEvent* event) override;
    bool m_cadre = false;
    void keyPressEvent(QKeyEvent* event) override;
};

#pragma once
// "Plannings": an open trip chosen in a small modal window (the planning
// board moves a pre-planning into it). Writes nothing.
#include <QDialog>

class QPushButton;
class QTreeWidget;

class FrmCommandePlanning : public QDialog {
    Q_OBJECT
public:
    explicit FrmCommandePlanning(QWidget* parent = nullptr);

    QTreeWidget* LstPlannings;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;
    // The chosen trip; 0 when nothing was chosen.
    qint32 IDPlanningChoisi = 0;

public slots:
    void Form_Load();
    void BtnOK_Click();
    void BtnFermer_Click();
    void LstPlannings_DblClick();
};

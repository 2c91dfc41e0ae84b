#pragma once
// "Changements de matières premières en attente": the dated raw-material
// versions still to take effect, one shared window; prints the label a raw
// material will carry under a pending version.
#include <QWidget>

class QPushButton;
class QTreeWidget;

class FrmMPChangements : public QWidget {
    Q_OBJECT
public:
    explicit FrmMPChangements(QWidget* parent = nullptr);

    QTreeWidget* LstChangements;
    QPushButton* BtnEtiquette;
    QPushButton* BtnAppliquer;
    QPushButton* BtnFermer;

    // Clears and refills the list.
    void Lister();

public slots:
    void Form_Load();
    void LstChangements_ColumnClick(int column);
    void BtnEtiquette_Click();
    void BtnAppliquer_Click();
    void BtnFermer_Click();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_sized = false;
};

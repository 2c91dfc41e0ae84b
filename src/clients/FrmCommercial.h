#pragma once
// "Commerciaux": the sales representatives, one shared window. A list, and
// buttons to add, modify (also a double click) and delete one.
#include <QWidget>

class QPushButton;
class QTreeWidget;

class FrmCommercial : public QWidget {
    Q_OBJECT
public:
    explicit FrmCommercial(QWidget* parent = nullptr);

    QTreeWidget* LstCommerciaux;
    QPushButton* BtnAjouter;
    QPushButton* BtnModifier;
    QPushButton* BtnSupprimer;
    QPushButton* BtnFermer;

    // Fills the list again from the table.
    void Lister();

public slots:
    void Form_Load();
    void BtnAjouter_Click();
    void BtnModifier_Click();
    void BtnSupprimer_Click();
    void BtnFermer_Click();

    // The designed size, which the workspace frame is fitted to.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_sized = false;
};

namespace KorvaneAppData {
// Registers the clients subsystem's windows with the command registry.
void InstallClientWindows();
}  // namespace KorvaneAppData

#pragma once
// "Modèles d'étiquettes": the print models, one shared window. A list, and
// buttons to add a model by name and to edit all its columns in the entry
// dialog (also a double click). Models are never deleted.
#include <QWidget>

class QPushButton;
class QTreeWidget;

class FrmModeleEtiquette : public QWidget {
    Q_OBJECT
public:
    explicit FrmModeleEtiquette(QWidget* parent = nullptr);

    QTreeWidget* LstModeles;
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

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_sized = false;
};

#pragma once
// The goods picker: the truck's previous load, chosen from the goods list
// (searched on Enter) or typed freely after "Autre :". Modal; it hides itself
// and the receipt window reads its controls before destroying it.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class FrmMarchandise : public QDialog {
    Q_OBJECT
public:
    explicit FrmMarchandise(QWidget* parent = nullptr);

    QRadioButton* OptRecherche;
    QLineEdit* TxtRecherche;
    // Said when there are no goods to choose from.
    QLabel* LblAucune;
    QTreeWidget* LstMarchandises;
    QRadioButton* OptAutre;
    QLineEdit* TxtAutre;
    QPushButton* BtnOK;
    QPushButton* BtnAnnuler;

public slots:
    void BtnOK_Click();
    void BtnAnnuler_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void OptRecherche_Click();
    void OptAutre_Click();
    void Rechercher();
    void fillList(const QString& recherche);
};

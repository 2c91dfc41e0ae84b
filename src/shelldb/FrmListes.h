#pragma once
// "Gestion des listes": the editor of the named value lists. Choose a list,
// type a value, "+" adds it, "-" removes one row holding it.
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class FrmListes : public QWidget {
    Q_OBJECT
public:
    // Loads the list names at once (Form_Load).
    explicit FrmListes(QWidget* parent = nullptr);

    QComboBox* CmbNom;
    QListWidget* LstListe;
    QLineEdit* TxtAjout;
    QPushButton* BtnAjout;
    QPushButton* BtnSuppr;

public slots:
    void Form_Load();
    void CmbNom_Click();
    void LstListe_Click();
    void BtnAjout_Click();
    void BtnSuppr_Click();

private:
    // The chosen list's identifier, empty when none is chosen.
    QString chosenId() const;
    void refresh();

    // idliste of each name of CmbNom, position by position.
    QStringList m_ids;
};

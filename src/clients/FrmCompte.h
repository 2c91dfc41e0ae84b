#pragma once
// The shape the contract, grain exchange and bonus windows share: internal
// number, client number, quantity and remaining quantity, the operations list
// with its three buttons, and "&OK", "&Nouveau", "&Modifier...",
// "Im&primer", "&Fermer". New or loaded: a new account inserts on save and
// shows the next internal number; a loaded one updates and lists its
// operations. Each window adds its own fields.
#include "clients/ClientAccounts.h"

#include <QWidget>
#include <optional>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The workspace frame of a window fitted to the window's designed size, within
// the workspace, once, when it is first shown (the frame is made before it
// knows what it holds).
void AjusterCadre(QWidget* window, bool& fait);

namespace KorvaneMain {
class TypedWork;
}

class FrmCompte : public QWidget {
    Q_OBJECT
public:
    QLineEdit* TxtNoInt;
    QLineEdit* TxtNoClient;
    QPushButton* BtnNoClient;
    QLineEdit* TxtQuantite;
    QLineEdit* TxtQuantiteRestante;
    QTreeWidget* LstOp;
    QPushButton* BtnAjoutOp;
    QPushButton* BtnModifOp;
    QPushButton* BtnSupprOp;
    QPushButton* BtnOK;
    QPushButton* BtnEffacer;
    QPushButton* BtnModifier;
    QPushButton* BtnImprimer;
    QPushButton* BtnFermer;

    bool Nouveau() const { return m_nouveau; }
    // Saves; true when stored (the window is not emptied).
    bool Enreg();

public slots:
    // Loads a stored account; nothing when there is none. Failures pass up.
    void Modif(int id);
    void BtnModifier_Click();
    void ActiverOp();
    void DesactiverOp();
    void BtnOK_Click();
    void BtnEffacer_Click();
    void BtnImprimer_Click();
    void BtnFermer_Click();
    void BtnAjoutOp_Click();
    void BtnModifOp_Click();
    void BtnSupprOp_Click();
    void BtnNoClient_Click();
    void TxtNoClient_Change();
    void TxtQuantite_Change();

protected:
    struct Textes {
        QString fenetre;      // "FrmContrat": the procedures' names
        QString prefixe;      // the account kind: "contrat", "echange", "boni"
        QString table;        // "contrat_client"
        QString cle;          // "idcontrat"
        QString titreOp;      // title of the deletion question
        QString invite;       // the number prompt
        QString titreInvite;
        QString libelle;      // "Contrat": the side-bar label
        QString enregistre;   // the status text after a save
    };
    FrmCompte(Textes textes, QWidget* parent);
    // Lays the window out: the window's own fields, then the operations.
    void assembler(QFormLayout* champs);
    // The control the client number hands the focus to.
    virtual QWidget* suivant() const = 0;
    // Fills the fields from the stored account; false when there is none.
    virtual bool charger(qint32 id) = 0;
    virtual std::optional<Clients::ErreurChamp> enregistrer() = 0;
    virtual void effacerChamps() = 0;
    // The side-bar label's detail ("" for none).
    virtual QString detail() const = 0;

    qint32 noInt() const;
    void Form_Activate();
    // The field error in the status bar, its control marked.
    void montrer(const Clients::ErreurChamp& e);
    QByteArray nom(const char* procedure) const;

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QSize sizeHint() const override { return m_taille; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    Textes m_textes;
    bool m_nouveau = true;
    KorvaneMain::TypedWork* m_work;  // what the clerk typed, asked about before closing
    QSize m_taille{500, 560};
    bool m_cadre = false;

private:
    void refreshOperation();
};

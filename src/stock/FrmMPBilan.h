#pragma once
// The cell balance dialog: the stock of one raw material counted cell by cell
// in 8 slots, in balance mode (from the raw-material window) or in receipt
// mode (before a receipt is booked: quantities after the receipt, the
// receiving cell, "Pas de bilan"). The rules and the save are in MPBilan.h.
#include "stock/MPBilan.h"

#include <QDialog>

#include <optional>
#include "shell/CtlDate.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class FrmMPBilan : public QDialog {
    Q_OBJECT
public:
    explicit FrmMPBilan(QWidget* parent = nullptr);

    // Prepares the dialog for the series and the raw material on the date
    // (01/01/2000 00:00: now). ok is no when the dialog cannot be used (it has
    // then shown its own message).
    void SetStock(qint32 idstockserie, qint32 idmp, const QDateTime& date, bool& ok);
    // Receipt mode (the receipt save only): "Enregistrer" writes nothing, the
    // receipt's save writes the balance with the receipt (Compte).
    bool SetEntree(qint32 quantite, const QString& nocellule);
    // Shows the dialog modally (through the UI services); returns once it has hidden itself.
    void ShowModal();
    // After ShowModal: 0 cancelled, the given series when no balance was made,
    // the new series after a saved balance; in receipt mode, after
    // "Enregistrer", the given series (0 when the raw material has none yet).
    qint32 GetNewSerieID() const { return m_resultat; }
    // In receipt mode, after "Enregistrer": the balance the receipt's save writes.
    const std::optional<Stock::BilanCompte>& Compte() const { return m_compte; }
    QString GetNoCellule() const;

    QCheckBox* ChkCellule[Stock::BilanSlots];
    QComboBox* CmbCellule[Stock::BilanSlots];
    QLineEdit* TxtAvant[Stock::BilanSlots];
    QScrollBar* VScrollAvant[Stock::BilanSlots];
    QLineEdit* TxtApres[Stock::BilanSlots];
    QScrollBar* VScrollApres[Stock::BilanSlots];
    QRadioButton* OptEntree[Stock::BilanSlots];
    QComboBox* CmbNettoyage[Stock::BilanSlots];
    KorvaneMain::CtlDate* DtpDateHeure;
    QLineEdit* TxtTotalAvant;
    QLineEdit* TxtTotalApres;
    QPushButton* BtnEnregistrer;
    QPushButton* BtnAnnuler;
    QPushButton* BtnPasBilan;

public slots:
    void BtnEnregistrer_Click();
    void BtnPasBilan_Click();
    void BtnAnnuler_Click();

private:
    void Form_Load();
    void Activer();
    void ChkCellule_Click(int i);
    void CmbCellule_Change(int i);
    void CmbNettoyage_Click(int i);
    void OptEntree_Click();
    void TxtAvant_Change(int i);
    void TxtApres_Change(int i);
    void DtpDateHeure_Change();
    void Totaux();
    int receiptSlot() const;
    qint32 receivedQuantityOf(int i) const;
    QList<Stock::BilanSlot> readSlots() const;

    QGridLayout* m_grid = nullptr;
    QLabel* m_titreAvant = nullptr;
    QList<QWidget*> m_receiptOnly;
    qint32 m_serie = 0;
    Stock::StockLu m_lu;  // what the save checks again
    qint32 m_idmp = 0;
    qint32 m_resultat = 0;
    qint32 m_quantiteEntree = 0;
    bool m_modeEntree = false;
    std::optional<Stock::BilanCompte> m_compte;
    QString m_celluleEntree;
    struct Initial {
        bool coche = false;
        QString cellule;
        QString avant = QStringLiteral("0");
    };
    Initial m_initial[Stock::BilanSlots];
};

#pragma once
// "SMS": the messages sent, newest first, with their delivery state, and the
// search by words of the text or by client name.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class FrmSMS : public QWidget {
    Q_OBJECT
public:
    explicit FrmSMS(QWidget* parent = nullptr);
    // The workspace frame opens at this size; the list needs room for its six columns.
    QSize sizeHint() const override { return {820, 440}; }

    QLabel* LblRecherche;
    QLineEdit* TxtRecherche;
    QPushButton* BtnRecherche;
    QTreeWidget* LstSMS;
    QPushButton* BtnFermer;

    // The icon position (from 0 in ImgLstStatus) of a delivery state.
    static int IconeSuivi(const QString& suivi);
    // Refills the list from the search box; failures pass up.
    void Lister();
    QString GetNom(const QString& dest);

public slots:
    void Form_Load();
    void BtnRecherche_Click();
    void BtnFermer_Click();
    void LstSMS_DblClick();
    void LstSMS_ColumnClick(int column);
};

namespace Exchanges {
// The log window and the follow-up command, for the command words.
void InstallSmsWindows();
}

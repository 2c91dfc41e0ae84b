#pragma once
// The weighing terminal's plug-in window "VIv200": the list of the weighings
// stored from the terminal's journal with their analysis status, the
// "Fonctions" menu of corrections and analyses, and the options. It holds the
// serial line and the input timer; loaded with the plug-in, it stays loaded
// while hidden and keeps listening.
#include "terminal/TerminalConnection.h"

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class FrmVIv200 : public QWidget {
    Q_OBJECT
public:
    explicit FrmVIv200(QWidget* parent = nullptr);
    ~FrmVIv200() override;

    QTreeWidget* LstPesees;
    QCheckBox* ChkPeseesEnreg;
    QPushButton* BtnOptions;
    QPushButton* BtnFonctions;
    QPushButton* BtnFermer;
    QMenu* MnuFonctions;
    QAction* CmdEffacerEnreg;
    QAction* CmdAnalyseErreurs;
    QAction* CmdEffacerPesee;
    QAction* CmdEffacerFormule;
    QAction* CmdEffacerTout;
    QAction* CmdModifNoLot;
    QAction* CmdAnalyseNouvelles;
    QAction* CmdImportPesees;
    QTimer* TmrInput;

    // Refills the list from the table.
    void RemplirTableau();
    // Whether the serial line is open.
    bool portOpen() const { return m_line != nullptr; }

public slots:
    // Opens the line and starts listening; always an empty text (a failure is
    // reported and unloads the window).
    QString Init();
    // One "ide …" command; yes when it was recognised.
    bool PluginExec(const QString& command);

    void Form_Load();
    void TmrInput_Timer();
    void BtnFonctions_Click();
    void BtnOptions_Click();
    void BtnFermer_Click();
    void ChkPeseesEnreg_Click();
    void LstPesees_DblClick();
    void CmdEffacerEnreg_Click();
    void CmdAnalyseErreurs_Click();
    void CmdEffacerPesee_Click();
    void CmdEffacerFormule_Click();
    void CmdEffacerTout_Click();
    void CmdModifNoLot_Click();
    void CmdAnalyseNouvelles_Click();
    void CmdImportPesees_Click();

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void afficher();
    void closePort();
    QTreeWidgetItem* selectedRow() const;

    Terminal::TerminalSettings m_settings;
    std::unique_ptr<Terminal::TerminalLine> m_line;
    std::unique_ptr<Terminal::TerminalConnection> m_connection;
    bool m_unloading = false;
};

namespace Terminal {
// Makes the window known to the shell's plug-in loader as "VIv200".
void InstallTerminalPlugin();
}  // namespace Terminal

#pragma once
// "Maintenance": the upkeep of this workstation. A newer version to download,
// the backup by hand with the choice of what to back up, the off-site backup
// settings, and the restore of a backup the maker's service holds.
#include <QList>
#include <QWidget>

#include "maintenance/Restore.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class FrmKorvaneUpdate : public QWidget {
    Q_OBJECT
public:
    // Loads at once (Form_Load), the restore list included. Deleted when
    // closed (OK, Fermer or the frame's own close).
    explicit FrmKorvaneUpdate(QWidget* parent = nullptr);

    QGroupBox* FrameUpdate;
    QLabel* PctUpdate;
    QLabel* LblUpdate;
    QPushButton* BtnUpdate;
    QGroupBox* FrameBackup;
    QLabel* PctBackup;
    QLabel* LblBackup;
    QCheckBox* ChkDatabase;
    QLineEdit* TxtDatabase;
    QPushButton* BtnDatabase;
    QCheckBox* ChkSettings;
    QCheckBox* ChkPrinter;
    QCheckBox* ChkLog;
    QPushButton* BtnBackup;
    QPushButton* BtnOptions;
    QGroupBox* FrameRestore;
    QLabel* PctRestore;
    QTreeWidget* LstRestore;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

public slots:
    void Form_Load();
    void ChkDatabase_Click();
    void ChkSettings_Click();
    void ChkPrinter_Click();
    void ChkLog_Click();
    void BtnDatabase_Click();
    void BtnBackup_Click();
    void BtnOptions_Click();
    void BtnUpdate_Click();
    void BtnOK_Click();
    void BtnFermer_Click();
    void LstRestore_DblClick();

private:
    void fillRestoreList();
    QList<Maintenance::RestoreRow> m_rows;
    bool m_restoring = false;
};

namespace Maintenance {
// Registers the maintenance window for the command words, and the backup
// window as the program's backups.
void InstallMaintenanceWindows();
}

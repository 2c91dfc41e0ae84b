#pragma once
// "Sauvegarde": the small window a backup shows while it runs, with its
// progress label. It lives for one backup: StartBackup shows it, runs the
// backup and closes it.
#include "base/Services.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class FrmKorvaneBackup : public QWidget {
    Q_OBJECT
public:
    explicit FrmKorvaneBackup(QWidget* parent = nullptr);

    QLabel* PctBackup;
    QLabel* LblBackup;
    // The step's size done, and the button that stops the backup where it
    // stands (the previous archives kept).
    QProgressBar* BarBackup;
    QPushButton* BtnAnnuler;

    // Runs one backup (Maintenance::RunBackup) and tells the user how it
    // ended; empty kinds or folder are taken from the settings.
    void StartBackup(const QString& comment, const QString& kinds, const QString& databaseFolder);

private:
    // Shows the text and paints it before the work goes on.
    void step(const QString& text);
    // Shows the window and paints it once the window system shows it.
    void showPainted();
    // Moves the bar; false once the user asked to stop.
    bool progress(const QString& text, qint64 done, qint64 total);
    bool m_cancelled = false;
    qint64 m_lastPaint = 0;
};

namespace Maintenance {

// The backups of the command words, of "/backup" and of the maintenance
// window: each in a window of its own.
class BackupWindow final : public KorvaneFunctions::BackupServices {
public:
    bool HasBackupWindow() const override { return true; }
    void StartBackup(const QString& comment, const QString& kinds, const QString& dbPath) override;
    void ClearLeftovers() override;
};

}  // namespace Maintenance

#include "maintenance/FrmKorvaneBackup.h"

#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"
#include "maintenance/Backup.h"
#include "base/Status.h"
#include "shell/WindowProcs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPixmap>
#include <QThread>
#include <QWindow>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

FrmKorvaneBackup::FrmKorvaneBackup(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FrmKorvaneBackup"));
    setWindowTitle(QStringLiteral("Sauvegarde"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    PctBackup = KorvaneMain::Named(new QLabel(this), "PctBackup");
    const QString picture = KorvaneFunctions::GetFilePath(QStringLiteral("Icons/Status/01-save1.png"), false);
    if (!picture.isEmpty()) PctBackup->setPixmap(QPixmap(picture).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    LblBackup = KorvaneMain::Named(new QLabel(QStringLiteral("Initialisation..."), this), "LblBackup");
    LblBackup->setMinimumWidth(440);
    // The summary names the backup folder: a long path wraps instead of being cut.
    LblBackup->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PctBackup);
    layout->addWidget(LblBackup, 1);
    KorvaneMain::InitForm(this);
}

void FrmKorvaneBackup::step(const QString& text) {
    LblBackup->setText(text);
    // A window does not follow its wrapped text by itself: it gets the lines.
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
    QCoreApplication::processEvents();
    // The work that follows blocks the event loop: the text is drawn now,
    // not when the loop would have come back to it (the window stayed black).
    if (isVisible()) repaint();
}

void FrmKorvaneBackup::showPainted() {
    show();
    raise();
    // A window system shows a new window a moment after it is asked to; what
    // is painted before that is lost. Wait for it (a second at most).
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    repaint();
}

void FrmKorvaneBackup::StartBackup(const QString& comment, const QString& kinds, const QString& databaseFolder) {
    Trap("FrmKorvaneBackup.StartBackup", Propagate, {comment, kinds, databaseFolder}, [&] {
        step(QStringLiteral("Initialisation..."));
        showPainted();
        const Maintenance::BackupOutcome outcome = Maintenance::RunBackup(
            comment, kinds, databaseFolder, [this](const QString& text) { step(text); }, [] { KorvaneFunctions::StatusNormal(); });
        // What was saved and where stays in the status bar once the window is gone.
        if (!outcome.status.isEmpty())
            KorvaneFunctions::StatusText(outcome.status,
                                         outcome.error.isEmpty() && outcome.warning.isEmpty() ? KorvaneFunctions::IconOK : KorvaneFunctions::IconError1);
        if (!outcome.error.isEmpty())
            KorvaneFunctions::MsgBox(outcome.error, KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Sauvegarde"));
        if (!outcome.warning.isEmpty())
            KorvaneFunctions::MsgBox(outcome.warning, KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OK, QStringLiteral("Sauvegarde"));
        close();
    });
}

namespace Maintenance {

void BackupWindow::StartBackup(const QString& comment, const QString& kinds, const QString& dbPath) {
    FrmKorvaneBackup window;
    window.StartBackup(comment, kinds, dbPath);
}

}  // namespace Maintenance

#include "maintenance/FrmKorvaneBackup.h"

#include "base/ErrorHandler.h"
#include "base/SettingsFiles.h"
#include "base/UiServices.h"
#include "maintenance/Backup.h"
#include "base/Status.h"
#include "base/Termination.h"
#include "shell/WindowProcs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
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
    BarBackup = KorvaneMain::Named(new QProgressBar(this), "BarBackup");
    BarBackup->setRange(0, 1000);
    BarBackup->setValue(0);
    BarBackup->setTextVisible(true);
    BarBackup->setFormat(QString());
    BtnAnnuler = KorvaneMain::Named(new QPushButton(QStringLiteral("Annuler"), this), "BtnAnnuler");
    connect(BtnAnnuler, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        BtnAnnuler->setEnabled(false);
        LblBackup->setText(QStringLiteral("Arrêt de la sauvegarde..."));
    });
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PctBackup, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->addWidget(LblBackup);
    column->addWidget(BarBackup);
    column->addWidget(BtnAnnuler, 0, Qt::AlignRight);
    layout->addLayout(column, 1);
    KorvaneMain::InitForm(this);
}

namespace {

QString sizeText(qint64 bytes) {
    if (bytes < 1024 * 1024) return QLocale(QLocale::French).toString(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" Ko");
    return QLocale(QLocale::French).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" Mo");
}

}  // namespace

bool FrmKorvaneBackup::progress(const QString& text, qint64 done, qint64 total) {
    if (m_cancelled) return false;
    if (LblBackup->text() != text) step(text);
    if (total > 0) {
        if (BarBackup->maximum() == 0) BarBackup->setRange(0, 1000);
        BarBackup->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
        BarBackup->setFormat(sizeText(done) + QStringLiteral(" sur ") + sizeText(total));
    } else {
        // The whole is not known (a dump being written): the bar only shows it moves.
        BarBackup->setRange(0, 0);
        BarBackup->setFormat(done > 0 ? sizeText(done) : QString());
    }
    // Painted a few times a second, whatever the pace of the calls.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    if (clock.elapsed() - m_lastPaint >= 50) {
        m_lastPaint = clock.elapsed();
        QCoreApplication::processEvents();
    }
    return !m_cancelled;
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
        m_cancelled = false;
        const Maintenance::BackupOutcome outcome = Maintenance::RunBackup(
            comment, kinds, databaseFolder, [this](const QString& text) { step(text); }, [] { KorvaneFunctions::StatusNormal(); },
            [this](const QString& text, qint64 done, qint64 total) { return progress(text, done, total); });
        BtnAnnuler->setEnabled(false);
        // What was saved and where stays in the status bar once the window is gone.
        if (!outcome.status.isEmpty())
            KorvaneFunctions::StatusText(outcome.status,
                                         outcome.error.isEmpty() && outcome.warning.isEmpty() ? KorvaneFunctions::IconOK : KorvaneFunctions::IconError1);
        // Ended by the system: no one to answer a box; the log says why.
        if (KorvaneFunctions::TerminationRequested()) {
            if (!outcome.error.isEmpty()) KorvaneFunctions::LogEndReason(outcome.error);
            close();
            return;
        }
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

void BackupWindow::ClearLeftovers() { Maintenance::ClearBackupLeftovers(); }

}  // namespace Maintenance

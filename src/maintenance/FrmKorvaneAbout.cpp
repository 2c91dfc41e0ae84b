#include "maintenance/FrmKorvaneAbout.h"

#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/SettingsFiles.h"
#include "data/AppConfig.h"
#include "shell/CommandRegistry.h"
#include "shell/SystemCommands.h"
#include "shell/WindowProcs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;
using KorvaneMain::Named;

FrmKorvaneAbout::FrmKorvaneAbout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmKorvaneAbout"));
    setWindowTitle(QStringLiteral("A propos..."));
    // Without tracking, Qt reports moves only while a button is held, and the link would keep its
    // underline after the pointer has left it.
    setMouseTracking(true);

    Image1 = Named(new QLabel(this), "Image1");
    const QString logo = KorvaneFunctions::GetFilePath(QStringLiteral("Icons/Status/08-search.png"), false);
    // An empty path leaves the label without a picture; the window opens all the same.
    if (!logo.isEmpty()) Image1->setPixmap(QPixmap(logo).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setAlignment(Qt::AlignTop);
    LblTitle = Named(new QLabel(this), "LblTitle");
    QFont big = LblTitle->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    LblTitle->setFont(big);
    LblVersion = Named(new QLabel(this), "LblVersion");
    LblCopyright = Named(new QLabel(this), "LblCopyright");
    LblTexte = Named(new QLabel(this), "LblTexte");
    // The caption is the address itself, from the same function BtnLink_Click opens, so the two
    // cannot differ.
    BtnLink = Named(new QLabel(MakerSite(), this), "BtnLink");
    BtnLink->setCursor(Qt::PointingHandCursor);
    BtnLink->setMouseTracking(true);
    QPalette linkColour = BtnLink->palette();
    linkColour.setColor(QPalette::WindowText, Qt::blue);
    BtnLink->setPalette(linkColour);
    // QLabel has no clicked signal, so the window watches the label's events itself.
    BtnLink->installEventFilter(this);
    BtnChangelog = Named(new QPushButton(QStringLiteral("&Nouveautés..."), this), "BtnChangelog");
    BtnFermer = Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");

    auto* text = new QVBoxLayout;
    text->addWidget(LblTitle);
    text->addWidget(LblVersion);
    text->addWidget(LblCopyright);
    text->addSpacing(8);
    text->addWidget(LblTexte);
    text->addSpacing(8);
    text->addWidget(BtnLink);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnChangelog);
    buttons->addStretch();
    buttons->addWidget(BtnFermer);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    connect(BtnChangelog, &QPushButton::clicked, this, &FrmKorvaneAbout::BtnChangelog_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmKorvaneAbout::BtnFermer_Click);
    // Comes last because it writes into the labels created above.
    Form_Load();
}

QString FrmKorvaneAbout::MakerSite() { return QStringLiteral("https://www.korvane.invalid/"); }

QString FrmKorvaneAbout::VersionLine(int major, int minor, int revision) {
    // Minor and revision are joined without a separator or padding zeros: 2, 9 and 5 give "Version
    // 2.95".
    return QStringLiteral("Version %1.%2%3").arg(major).arg(minor).arg(revision);
}

QString FrmKorvaneAbout::CreditText() {
    // The shell's components come from the same kit as the grid: its credit
    // is the last line of the application's own credits.
    const QString app = KorvaneData::AppCredits();
    // Section -1 is what follows the last CR LF; a text ending in CR LF would give an empty line
    // here.
    const QString kit = app.section(QStringLiteral("\r\n"), -1);
    // The kit's line appears twice: credits "A", "B" come out as the Korvane line, "B", "A", "B".
    return QStringLiteral("Korvane : librairies CommonDialog et StatusBar\r\n") + kit + QStringLiteral("\r\n") + app;
}

void FrmKorvaneAbout::Form_Load() {
    Trap("FrmKorvaneAbout.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        LblTitle->setText(QStringLiteral("Korvane™ Velmara"));
        LblVersion->setText(VersionLine(KorvaneFunctions::VersionMajor, KorvaneFunctions::VersionMinor,
                                        KorvaneFunctions::VersionRevision));
        LblCopyright->setText(QStringLiteral("Copyright © Korvane. Tous droits réservés."));
        LblTexte->setText(CreditText());
    });
}

void FrmKorvaneAbout::BtnChangelog_Click() {
    // The shell's answer is not examined: a missing file brings no message.
    Trap("FrmKorvaneAbout.BtnChangelog_Click", Report, {}, [&] { KorvaneMain::ChangeLog(); });
}

void FrmKorvaneAbout::BtnLink_Click() {
    Trap("FrmKorvaneAbout.BtnLink_Click", Report, {}, [&] { KorvaneFunctions::SysShell().open(MakerSite()); });
}

void FrmKorvaneAbout::BtnLink_MouseMove() {
    Trap("FrmKorvaneAbout.BtnLink_MouseMove", Report, {}, [&] {
        // Moves come in a stream; only the first one over the link changes the font.
        if (BtnLink->font().underline()) return;
        QFont f = BtnLink->font();
        f.setUnderline(true);
        BtnLink->setFont(f);
    });
}

void FrmKorvaneAbout::Form_MouseMove() {
    Trap("FrmKorvaneAbout.Form_MouseMove", Report, {}, [&] {
        // The counterpart of BtnLink_MouseMove: it does nothing unless the link is underlined.
        if (!BtnLink->font().underline()) return;
        QFont f = BtnLink->font();
        f.setUnderline(false);
        BtnLink->setFont(f);
    });
}

void FrmKorvaneAbout::BtnFermer_Click() {
    Trap("FrmKorvaneAbout.BtnFermer_Click", Report, {}, [&] { close(); });
}

bool FrmKorvaneAbout::eventFilter(QObject* watched, QEvent* event) {
    // Taken here: left to the label, the move would reach the window and
    // take the underline off again.
    if (watched == BtnLink) {
        if (event->type() == QEvent::MouseMove) {
            BtnLink_MouseMove();
            return true;
        }
        // The link opens on release, whichever button it was; the press goes on to the label.
        if (event->type() == QEvent::MouseButtonRelease) {
            BtnLink_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmKorvaneAbout::mouseMoveEvent(QMouseEvent* event) {
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

namespace Maintenance {

void InstallAboutWindow() {
    // Registers a factory, not a window: each call of it builds a new one, without a parent.
    KorvaneMain::CommandRegistry::addForm(QStringLiteral("FrmKorvaneAbout"), [] { return new FrmKorvaneAbout; });
}

}  // namespace Maintenance

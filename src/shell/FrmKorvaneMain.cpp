/*
 * Builds the program's main window and runs it from start to close: a toolbar read from
 * toolbar.dat, a workspace, a side bar for parked windows, a status strip with the command box,
 * and a floating comment panel. The constructor registers the window, makes the controls, then
 * loads position, toolbar, settings and status bar. Toolbar buttons, menu entries, typed commands
 * and the delayed timer meet in RunCommandText, which hands the text to the command service. An
 * absent service is stepped over, usually with a log line. Closing asks MDIForm_QueryUnload first;
 * MDIForm_Unload then saves, closes the other windows and ends the program.
 */
#include "shell/FrmKorvaneMain.h"

#include "base/AppState.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "shell/FieldValidation.h"
#include "shell/FormRegistry.h"
#include "shell/MainState.h"
#include "base/Platform.h"
#include "shell/Plugins.h"
#include "shell/Registry.h"
#include "base/Services.h"
#include "base/IniFile.h"
#include "base/SettingsFiles.h"
#include "base/SettingsStore.h"
#include "shell/ShellUtils.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "base/TextUtils.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QSizeGrip>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using KorvaneFunctions::GetFilePath;
using KorvaneFunctions::GetINIValue;
using KorvaneFunctions::GetSetting;
using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// Being a QPointer, the reference reads null before the window is built and after it is destroyed.
QPointer<FrmKorvaneMain>& mainInstance() {
    static QPointer<FrmKorvaneMain> instance;
    return instance;
}

// Numbers of toolbar.dat are read with a "0" in front, so an empty field is 0.
qint16 toolbarNumber(const QString& text) { return KorvaneFunctions::CInt(QStringLiteral("0") + text); }

// Splits on "|" and pads with empty strings, so callers may index 0 to count - 1 without a check:
// "Stock|0|3" with count 4 gives "Stock", "0", "3", "". Parts beyond count are kept.
QStringList fields(const QString& text, int count) {
    QStringList parts = text.split(QLatin1Char('|'));
    while (parts.size() < count) parts << QString();
    return parts;
}

// The status strip's surface: clicks go to the window's PctStatus_MouseUp.
class StatusSurface : public QWidget {
public:
    // The window is both owner and first parent; buildControls moves the strip under the central
    // widget afterwards, while m_owner keeps pointing at the window. ClickFocus lets a click on
    // the strip take the focus away from the command box.
    explicit StatusSurface(FrmKorvaneMain* owner) : QWidget(owner), m_owner(owner) {
        setObjectName(QStringLiteral("PctStatus"));
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    // PctStatus_MouseUp divides by the same 15, so 200 pixels travel as 3000 and come back as 200.
    // The two factors must stay equal.
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The original gives twips; 15 twips per pixel at 96 dpi.
        m_owner->PctStatus_MouseUp(int(e->button()), int(e->modifiers()), e->position().x() * 15.0,
                                   e->position().y() * 15.0);
    }
    void resizeEvent(QResizeEvent*) override { update(); }
    // A message the bar cuts is whole in the tool tip of its panel.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const QString text = KorvaneMain::CutStatusText(help->pos());
            // An empty text also takes away a tip still shown from another spot on the strip.
            if (text.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), text, this);
            // Handled here even when there is no text, so the base class does not look for a tip
            // of its own.
            return true;
        }
        return QWidget::event(e);
    }

private:
    FrmKorvaneMain* m_owner;
};

}  // namespace

namespace KorvaneMain {

// Catches nothing itself: an error raised by the command goes to the caller, which is why the
// toolbar and command-box handlers call it inside Trap.
void RunCommandText(const QString& command) {
    if (KorvaneFunctions::CommandInterpreter* commands = KorvaneFunctions::services::commands.get()) commands->Exec(command);
    else LogSkippedStep(QStringLiteral("Exec (interpréteur de commandes absent) : ") + command);
}

// Prefers the shell service; without one, the EndProcess of this namespace leaves the event loop
// or exits at once.
void EndThroughShell(int code) {
    if (KorvaneFunctions::ShellServices* shell = KorvaneFunctions::services::shell.get()) shell->EndProcess(code);
    else EndProcess(code);
}

void LogSkippedStep(const QString& step) {
    // Once per log file, so a step that ticks every 30 seconds writes one line.
    static QSet<QString> logged;
    // The data path is part of the key, so the same step is written again once DataPath has
    // changed.
    const QString key = KorvaneFunctions::DataPath + QLatin1Char('|') + step;
    if (logged.contains(key)) return;
    // Marked before the write, so a write that fails is not tried again at the next tick.
    logged.insert(key);
    try {
        KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, QStringLiteral("Étape non disponible : ") + step, true, true);
    } catch (...) {
        // A log that cannot be written must not stop start-up.
    }
}

// Cuts a horizontal strip into count pictures of width by height, side by side from the left edge.
// With a width of 24, picture 3 starts at x = 48. The list holds them from index 0, while
// toolbar.dat numbers them from 1.
void PictureToImageList(const QString& file, QWidget* canvas, qint16 width, qint16 height, qint16 count,
                        QList<QPixmap>& list) {
    Trap("KorvaneMain.PictureToImageList", Propagate,
         {file, canvas ? canvas->objectName() : QString(), width, height, count, QStringLiteral("ImgLstToolbar")}, [&] {
             if (!QFile::exists(file)) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Fichier introuvable"));
             const QPixmap strip(file);
             if (strip.isNull()) KorvaneFunctions::Raise(481, QStringLiteral("Image incorrecte"));
             // Emptied only after both checks, so a missing or unreadable file leaves the earlier
             // pictures in the list.
             list.clear();
             if (canvas) canvas->resize(width, height);
             for (int i = 1; i <= count; ++i) list.append(strip.copy((i - 1) * width, 0, width, height));
         });
}

// Gives the MAIN panel's text when the point lies on it and the bar cannot show it whole, else an
// empty string. The tests run in this order because the bar may be null, and its layout is checked
// before its rectangle is used.
QString CutStatusText(const QPoint& at) {
    StatusPanels* bar = MainStatusBar();
    const QString main = QStringLiteral("MAIN");
    if (!bar || !bar->laidOut() || bar->showsWhole(main) || !bar->panelRect(main).contains(at)) return {};
    return bar->panelText(main);
}

// Minor and revision are joined without a dot: 3, 2 and 1 give "v3.21". With a database named
// "Stock" the title reads "Stock - Korvane™ Velmara v3.21"; without a name the dash is dropped
// too.
QString MainTitle(const QString& dbName) {
    const QString version = QString::number(KorvaneFunctions::VersionMajor) + QLatin1Char('.') +
                            QString::number(KorvaneFunctions::VersionMinor) + QString::number(KorvaneFunctions::VersionRevision);
    const QString product = QStringLiteral("Korvane™ Velmara v") + version;
    return dbName.isEmpty() ? product : dbName + QStringLiteral(" - ") + product;
}

// No separator is put between the two parts, so AppPath has to end with its own.
QString TimerCommandFile() { return KorvaneFunctions::AppPath + KorvaneFunctions::AppExeName + QStringLiteral(".tmr"); }

}  // namespace KorvaneMain

FrmKorvaneMain* FrmKorvaneMain::instance() { return mainInstance(); }

// The window is registered before anything is built, so code called from buildControls or
// MDIForm_Load can already reach it through instance(). The controls must exist before
// MDIForm_Load, which fills the toolbar and status bar.
FrmKorvaneMain::FrmKorvaneMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FrmKorvaneMain"));
    mainInstance() = this;
    KorvaneMain::KeepWindowsOnScreen(this);
    buildControls();
    MDIForm_Load();
}

// The status bar is a child widget that the base class deletes after this body, so the shared
// pointer is cleared first. The instance is cleared only if it is still this window, so that
// another one registered since is kept.
FrmKorvaneMain::~FrmKorvaneMain() {
    KorvaneMain::MainStatusBar() = nullptr;
    if (mainInstance() == this) mainInstance() = nullptr;
}

// Makes the widgets and timers but reads no settings; that is left to MDIForm_Load. Most controls
// get an object name equal to their member name.
void FrmKorvaneMain::buildControls() {
    resize(1100, 720);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setWindowTitle(QStringLiteral("Barre d'outils"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setIconSize(QSize(24, 24));
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    // The IsButton property is set in addToolbarButton alone. A drop-down entry does not have it,
    // so it runs through its own connection in MakeToolbar and not a second time from here.
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* a) {
        if (a->property("IsButton").toBool()) Toolbar1_ButtonClick(a);
    });

    // Buttons go in front of this marker.
    m_toolbarEnd = Toolbar1->addSeparator();
    m_toolbarEnd->setVisible(false);
    auto* toCommand = new QShortcut(QKeySequence(Qt::Key_F6), this);
    // Selecting the text as well means that the next key typed replaces an old command.
    connect(toCommand, &QShortcut::activated, this, [this] {
        TxtCommand->setFocus(Qt::ShortcutFocusReason);
        TxtCommand->selectAll();
    });

    ToolbarReduit = new QToolBar(this);
    ToolbarReduit->setObjectName(QStringLiteral("ToolbarReduit"));
    ToolbarReduit->setWindowTitle(QStringLiteral("Fenêtres réduites"));
    ToolbarReduit->setOrientation(Qt::Vertical);
    ToolbarReduit->setMovable(false);
    ToolbarReduit->setFloatable(false);
    ToolbarReduit->setIconSize(QSize(16, 16));
    ToolbarReduit->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolbarReduit->setObjectName(QStringLiteral("ToolbarReduit"));
    for (const char* name : {"Icons/reduit-fenetre.png", "Icons/reduit-tout.png"})
        ImgLstReduit << QPixmap(GetFilePath(QString::fromLatin1(name), false));
    // value(1) is the second picture, and gives an empty one instead of failing if the list is
    // shorter. This action stays first in the side bar and is never removed, so code that counts
    // parked windows must allow for it.
    QAction* all = ToolbarReduit->addAction(ImgLstReduit.value(1), QStringLiteral("Afficher tout"));
    all->setObjectName(QStringLiteral("#AFFTOUT"));
    all->setProperty("Key", QStringLiteral("#AFFTOUT"));
    all->setToolTip(QStringLiteral("Afficher tout"));
    connect(ToolbarReduit, &QToolBar::actionTriggered, this, &FrmKorvaneMain::ToolbarReduit_ButtonClick);

    // Stays hidden: PctIcon inside it serves as the canvas that PictureToImageList resizes.
    PctToolbar = new QWidget(this);
    PctToolbar->setObjectName(QStringLiteral("PctToolbar"));
    PctToolbar->hide();
    PctIcon = new QLabel(PctToolbar);
    PctIcon->setObjectName(QStringLiteral("PctIcon"));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Workspace"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter sees clicks on the empty workspace, its resizing, and new inner windows being
    // added. MdiArea must be set before this, because eventFilter asks for its viewport.
    MdiArea->viewport()->installEventFilter(this);
    // The side bar stands at the workspace's right edge, above the status strip.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(MdiArea, 1);
    // The side bar is not given to addToolBar, so the main window does not dock it; the horizontal
    // layout places it like a plain widget.
    ToolbarReduit->setParent(central);
    middle->addWidget(ToolbarReduit);
    layout->addLayout(middle, 1);

    PctCommentaire = new QWidget(central);
    PctCommentaire->setObjectName(QStringLiteral("PctCommentaire"));
    PctCommentaire->setAutoFillBackground(true);
    {
        QPalette pal = PctCommentaire->palette();
        pal.setColor(QPalette::Window, QColor(255, 255, 225));  // the tool-tip yellow of notes
        PctCommentaire->setPalette(pal);
    }
    auto* commentLayout = new QHBoxLayout(PctCommentaire);
    commentLayout->setContentsMargins(8, 8, 8, 8);
    // A long text scrolls inside a strip of a few lines: the windows above
    // keep the height they were laid out for.
    ScrCommentaire = new QScrollArea(PctCommentaire);
    ScrCommentaire->setObjectName(QStringLiteral("ScrCommentaire"));
    ScrCommentaire->setFrameShape(QFrame::NoFrame);
    // The label follows the width of the strip and wraps, which is why no horizontal scroll bar is
    // needed and only the height can overflow.
    ScrCommentaire->setWidgetResizable(true);
    ScrCommentaire->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrCommentaire->viewport()->setAutoFillBackground(false);
    LblCommentaire = new QLabel(ScrCommentaire);
    LblCommentaire->setObjectName(QStringLiteral("LblCommentaire"));
    LblCommentaire->setWordWrap(true);
    LblCommentaire->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblCommentaire->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblCommentaire->setAutoFillBackground(false);
    ScrCommentaire->setWidget(LblCommentaire);
    BtnCommentaire = new QToolButton(PctCommentaire);
    BtnCommentaire->setObjectName(QStringLiteral("BtnCommentaire"));
    BtnCommentaire->setText(QStringLiteral("✕"));
    BtnCommentaire->setToolTip(QStringLiteral("Fermer"));
    BtnCommentaire->setAutoRaise(true);
    BtnCommentaire->setFixedSize(17, 17);  // 255 twips
    commentLayout->addWidget(ScrCommentaire, 1);
    commentLayout->addWidget(BtnCommentaire, 0, Qt::AlignTop);
    connect(BtnCommentaire, &QToolButton::clicked, this, &FrmKorvaneMain::BtnCommentaire_Click);
    PctCommentaire->hide();
    // The panel lies over the workspace where no window is (placeComment),
    // not under it: the windows keep the room they were laid out for.

    PctStatus = new StatusSurface(this);
    // Made with the window as parent because the constructor wants the owner, then moved so that
    // it lies in the central layout below the workspace.
    PctStatus->setParent(central);
    layout->addWidget(PctStatus);
    // The command box lives on the status strip, always shown, so a command
    // can be typed at any time (F6 or a click brings the focus to it).
    auto* statusLayout = new QHBoxLayout(PctStatus);
    statusLayout->setContentsMargins(2, 1, 0, 1);
    statusLayout->setSpacing(2);
    TxtCommand = new QLineEdit(PctStatus);
    TxtCommand->setObjectName(QStringLiteral("TxtCommand"));
    TxtCommand->setPlaceholderText(QStringLiteral("Commande… (F6)"));
    TxtCommand->setToolTip(QStringLiteral("Tapez une commande puis Entrée"));
    TxtCommand->setFixedWidth(233);  // 3495 twips
    // Enter, Ctrl and Escape are handled in eventFilter, not through the line edit's own signals.
    TxtCommand->installEventFilter(this);
    statusLayout->addWidget(TxtCommand);
    setCentralWidget(central);

    // A picture's position in ImgLstStatus is its icon number, so the names must stay in the order
    // of StatusIconKeys and there must be one for each key, since the key count drives the index.
    for (int i = 0; i < KorvaneMain::StatusIconKeys().size(); ++i) {
        static const char* const files[] = {
            "00-blank", "01-save1", "02-save2", "03-wait1", "04-wait2",   "05-print",    "06-error1",
            "07-error2", "08-search", "09-ok", "10-phone1", "11-phone2", "12-phone3", "13-img",
            "14-file",  "15-write", "16-book", "17-user",  "18-folder", "19-download", "20-update"};
        const QString path = GetFilePath(QStringLiteral("Icons/Status/") + QLatin1String(files[i]) + QStringLiteral(".png"), false);
        // A missing file still adds an empty picture; skipping it would shift the numbers of all
        // icons after it.
        ImgLstStatus << (path.isEmpty() ? QPixmap() : QPixmap(path));
    }

    // Makes a timer owned by the window with the interval in milliseconds. An inactive one keeps
    // its interval until some code starts it.
    auto makeTimer = [this](const char* name, int interval, bool active, void (FrmKorvaneMain::*slot)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, slot);
        if (active) t->start();
        return t;
    };
    TmrMax = makeTimer("TmrMax", 30000, true, &FrmKorvaneMain::TmrMax_Timer);
    TmrExec = makeTimer("TmrExec", 5000, false, &FrmKorvaneMain::TmrExec_Timer);
    TmrStatus = makeTimer("TmrStatus", 5000, false, &FrmKorvaneMain::TmrStatus_Timer);
    // Two ticks per second keep the shown time at most about half a second behind a change of
    // second.
    TmrTimeDate = makeTimer("TmrTimeDate", 500, true, &FrmKorvaneMain::TmrTimeDate_Timer);
    TmrCommentaire = makeTimer("TmrCommentaire", 5000, false, &FrmKorvaneMain::TmrCommentaire_Timer);
}

// The order of the steps matters: the saved position comes before the first-start test, and the
// settings come before the data service loads its own.
void FrmKorvaneMain::MDIForm_Load() {
    Trap("FrmKorvaneMain.MDIForm_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        const QString icon = GetFilePath(QStringLiteral("Icons/quiverton.png"), false);
        if (!icon.isEmpty()) setWindowIcon(QIcon(icon));
        setTitle();
        KorvaneMain::LoadWindowPos(this, QString());
        // First start: nothing saved yet, the frame takes the whole screen.
        if (KorvaneMain::RegRead(KorvaneMain::HKEY_CURRENT_USER,
                                        QStringLiteral("Software\\Korvane\\") + (KorvaneFunctions::RegAppName.isEmpty() ? KorvaneFunctions::AppExeName : KorvaneFunctions::RegAppName),
                                        QStringLiteral("WindowState"))
                .isEmpty())
        {
            // The geometry is set before maximising, so the window has this rectangle to return to
            // when it is restored. There may be no primary screen, in which case the size from
            // buildControls stays.
            if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
            setWindowState(windowState() | Qt::WindowMaximized);
        }
        MakeToolbar();
        Toolbar1->setCursor(Qt::PointingHandCursor);
        // Has to come before MainLoadSettings, so that the data service already knows whether
        // postal codes are to be loaded.
        applySettings();
        if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->MainLoadSettings();
        else KorvaneMain::LogSkippedStep(QStringLiteral("MainLoadSettings"));
        SetStatusBar();
        if (KorvaneFunctions::ShellServices* shell = KorvaneFunctions::services::shell.get()) shell->LoadWallpaper();
        else KorvaneMain::LogSkippedStep(QStringLiteral("LoadWallpaper"));
    });
}

// Reads the database name at the moment of the call; a name that changes later does not show until
// this runs again. Without a data service the title is the product and version alone.
void FrmKorvaneMain::setTitle() {
    const KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get();
    setWindowTitle(KorvaneMain::MainTitle(data ? data->DBName() : QString()));
}

void FrmKorvaneMain::applySettings() {
    const QString back = GetSetting(QStringLiteral("Main"), QStringLiteral("FormBackColor"), QString());
    // An empty setting leaves the workspace its default background instead of painting it with
    // colour 0.
    if (!back.isEmpty()) {
        const qint32 colour = KorvaneFunctions::CLng(KorvaneFunctions::Val(back));
        MdiArea->setBackground(KorvaneFunctions::ColorFromLong(colour));
    }
    KorvaneFunctions::CInt(GetSetting(QStringLiteral("Main"), QStringLiteral("BeepFrequency"), QStringLiteral("0")));  // DoBeep reads it again
    // The switches compare with different texts, so odd values fall on different sides. A stored
    // "2" keeps automatic placing on, as just "0" turns it off, while for InternetAutoConnect and
    // FlashOnError "2" means off, as just "1" turns them on.
    KorvaneMain::AutoPosFormOff = GetSetting(QStringLiteral("Main"), QStringLiteral("AutoPosForm"), QStringLiteral("1")) == QLatin1String("0");
    KorvaneMain::InternetAutoConnectOn =
        GetSetting(QStringLiteral("Main"), QStringLiteral("InternetAutoConnect"), QStringLiteral("1")) == QLatin1String("1");
    KorvaneMain::FlashOnErrorOn = GetSetting(QStringLiteral("Main"), QStringLiteral("FlashOnError"), QStringLiteral("1")) == QLatin1String("1");
    // In milliseconds. Zero or a negative number becomes 1, so the timer still fires and the panel
    // closes almost at once.
    TmrCommentaire->setInterval(qMax<int>(1, KorvaneFunctions::CInt(GetSetting(QStringLiteral("Main"), QStringLiteral("CommentLength"), QStringLiteral("5000")))));
    const bool postalCodes = KorvaneFunctions::CBool(GetSetting(QStringLiteral("Database"), QStringLiteral("LoadPostalCode"), QStringLiteral("1")));
    if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->SetLoadPostalCode(postalCodes);
}

// Inserts one element in front of the end marker and returns its action with Tag (the command
// text) and Style set. Image numbers start at 1: 3 takes index 2 of ImgLstToolbar, and 0 means no
// icon. A number outside 0 to the list's size, or an unknown style, raises an error, so the
// pictures must be loaded first.
QAction* FrmKorvaneMain::addToolbarButton(const QString& caption, int style, int image, const QString& tag) {
    if (image < 0 || image > ImgLstToolbar.size())
        KorvaneFunctions::Raise(35600, QStringLiteral("Index en dehors des limites"));
    const QIcon icon = image > 0 ? QIcon(ImgLstToolbar[image - 1]) : QIcon();
    QAction* action = nullptr;
    switch (style) {
    case 3:  // separator
        action = Toolbar1->insertSeparator(m_toolbarEnd);
        // m_buttonGroup lives on between calls, so each element that is not a group button must
        // end the current group. Styles 2, 2, 3, 2 give one group of two buttons and another
        // holding the last one.
        m_buttonGroup = nullptr;
        break;
    case 4: {  // placeholder: room, no button
        auto* gap = new QWidget(Toolbar1);
        gap->setFixedWidth(24);
        action = Toolbar1->insertWidget(m_toolbarEnd, gap);
        m_buttonGroup = nullptr;
        break;
    }
    // Plain, check, group and drop-down buttons share this path; the menu of a drop-down one is
    // attached later by MakeToolbar.
    case 0: case 1: case 2: case 5:
        action = new QAction(icon, caption, Toolbar1);
        action->setProperty("IsButton", true);
        if (style == 1 || style == 2) action->setCheckable(true);
        Toolbar1->insertAction(m_toolbarEnd, action);
        if (style == 2) {
            // Consecutive group buttons act as one choice.
            if (!m_buttonGroup) m_buttonGroup = new QActionGroup(Toolbar1);
            m_buttonGroup->addAction(action);
        } else {
            m_buttonGroup = nullptr;
        }
        break;
    default: KorvaneFunctions::Raise(35600, QStringLiteral("Valeur de propriété incorrecte"));
    }
    action->setProperty("Tag", tag);
    action->setProperty("Style", style);
    return action;
}

// Reads three kinds of section from toolbar.dat: Icons gives the picture size and count, Buttons
// the elements as "caption|style|image|tag", and Menu followed by the element's number its
// drop-down entries as "caption|tag". Separators and gaps use up a number too, so Menu4 belongs to
// the fourth element, not the fourth clickable button.
void FrmKorvaneMain::MakeToolbar() {
    Trap("FrmKorvaneMain.MakeToolbar", Propagate, {}, [&] {
        const QString icons = GetFilePath(QStringLiteral("icons.dat"), true);
        const QString tb = QStringLiteral("toolbar.dat");
        // One parse for the whole toolbar; a missing file keeps its box at each read.
        const QString tbPath = GetFilePath(tb, false);
        const std::shared_ptr<const KorvaneFunctions::IniFile> toolbar = tbPath.isEmpty() ? nullptr : KorvaneFunctions::IniFile::cached(tbPath);
        auto tbValue = [&](const QString& section, const QString& key) {
            return toolbar ? toolbar->value(section, key, QString()) : GetINIValue(tb, section, key, QString());
        };
        const qint16 w = toolbarNumber(tbValue(QStringLiteral("Icons"), QStringLiteral("Width")));
        const qint16 h = toolbarNumber(tbValue(QStringLiteral("Icons"), QStringLiteral("Height")));
        const qint16 count = toolbarNumber(tbValue(QStringLiteral("Icons"), QStringLiteral("Count")));
        // Must run before the button loop, because addToolbarButton checks each image number
        // against this list.
        KorvaneMain::PictureToImageList(icons, PctIcon, w, h, count, ImgLstToolbar);
        // With no usable size in the file, the 24 by 24 set in buildControls stays.
        if (w > 0 && h > 0) Toolbar1->setIconSize(QSize(w, h));

        const qint16 buttons = toolbarNumber(tbValue(QStringLiteral("Buttons"), QStringLiteral("Count")));
        for (int n = 1; n <= buttons; ++n) {
            const QStringList f = fields(tbValue(QStringLiteral("Buttons"), QStringLiteral("Button") + QString::number(n)), 4);
            QAction* button = addToolbarButton(f[0], toolbarNumber(f[1]), toolbarNumber(f[2]), f[3]);
            button->setObjectName(QStringLiteral("Button") + QString::number(n));
            const QString menuSection = QStringLiteral("Menu") + QString::number(n);
            // A missing section reads as an empty count, hence 0, and the element gets no menu.
            const qint16 entries = toolbarNumber(tbValue(menuSection, QStringLiteral("Count")));
            QMenu* menu = nullptr;
            for (int m = 1; m <= entries; ++m) {
                const QString value = tbValue(menuSection, QStringLiteral("Command") + QString::number(m));
                // Entries must be numbered without gaps: with Count 3 and no Command2, the loop
                // stops here with an error and builds no further buttons.
                if (value.isEmpty()) KorvaneFunctions::Raise(35601, QStringLiteral("Élément introuvable"));
                const QStringList e = fields(value, 4);
                // Made at the first entry, so an element without entries leaves menu null.
                if (!menu) menu = new QMenu(Toolbar1);
                QAction* entry = menu->addAction(e[0]);
                entry->setProperty("Tag", e[1]);
                connect(entry, &QAction::triggered, this, [this, entry] { Toolbar1_ButtonMenuClick(entry); });
            }
            // Entries of a button that is not a drop-down one stay out of reach.
            if (menu && button->property("Style").toInt() == 5) {
                button->setMenu(menu);
                // In this mode the arrow opens the menu while the button face still triggers the
                // action and runs the button's own tag.
                if (auto* tool = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(button)))
                    tool->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
    });
}

// Can be called again: the old panels are deleted and new ones put in their place, while the
// command box and an existing size grip stay.
void FrmKorvaneMain::SetStatusBar() {
    // Each step is tried on its own: a bar without its clock still shows the rest.
    auto attempt = [](auto&& step) { KorvaneFunctions::ResumeNext("FrmKorvaneMain.SetStatusBar", step); };
    KorvaneMain::StatusPanels* bar = nullptr;
    attempt([&] {
        if (auto* old = PctStatus->findChild<KorvaneMain::StatusPanels*>()) delete old;
        bar = new KorvaneMain::StatusPanels(PctStatus);
        // Index 0 is the command box, so the bar goes right after it and takes the spare width.
        // The cast relies on the horizontal layout that buildControls gives the strip.
        static_cast<QBoxLayout*>(PctStatus->layout())->insertWidget(1, bar, 1);
        bar->show();
        // Shared last, so other code cannot find a bar that is not yet in the layout.
        KorvaneMain::MainStatusBar() = bar;
    });
    attempt([&] { PctStatus->raise(); });
    attempt([&] { bar->setImageList(ImgLstStatus); });
    attempt([&] {
        const QString now = KorvaneFunctions::SysClock().now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        bar->addPanel(QStringLiteral("ICON"), QString(), 0, 8, false, false);
        bar->addPanel(QStringLiteral("MAIN"), QStringLiteral("Prêt"), -1, 64, true, false);
        bar->addPanel(QStringLiteral("PLUGIN"), QString(), 0, 184, false, false);
        bar->addPanel(QStringLiteral("PGB"), QString(), -1, 64, false, false);
        bar->addPanel(QStringLiteral("UPDATE"), QString(), 0, 8, false, false);
        bar->addPanel(QStringLiteral("CLOCK"), now, -1, 0, false, true);
    });
    attempt([&] {
        bar->setSizeGrip(true);
        if (!PctStatus->findChild<QSizeGrip*>())
            static_cast<QBoxLayout*>(PctStatus->layout())->addWidget(new QSizeGrip(PctStatus), 0, Qt::AlignBottom | Qt::AlignRight);
    });
    // The strip takes the taller of the two. The added 2 pixels are the layout's top and bottom
    // margins of 1: a bar of 22 and a box of 24 give 26.
    attempt([&] { PctStatus->setFixedHeight(qMax(bar->barHeight(), TxtCommand->sizeHint().height() + 2)); });
    attempt([&] { KorvaneMain::StatusNormal(); });
}

// The namespace must be written out: an unqualified call would find this method and call itself
// without end.
void FrmKorvaneMain::LoadPlugins() { KorvaneMain::LoadPlugins(); }

// A timed comment closes after the TmrCommentaire interval; with untilClosed it stays until the
// button is clicked or another comment replaces it.
void FrmKorvaneMain::ShowComment(const QString& text, bool untilClosed) {
    // Nothing to read (an order or client without comment): no empty strip.
    if (text.trimmed().isEmpty()) {
        TmrCommentaire->stop();
        PctCommentaire->hide();
        return;
    }
    LblCommentaire->setText(text);
    // Must come before placeComment, which does nothing for a hidden panel.
    PctCommentaire->show();
    placeComment();
    // Stopped in both cases: a countdown left from an earlier comment would otherwise close one
    // that is meant to stay.
    TmrCommentaire->stop();
    if (!untilClosed) TmrCommentaire->start();
}

// The panel height needed at this width, with at most the given number of text lines and at least
// one. With 16-pixel lines, a limit of 3 and a long text, the text gets min(needed, 3 * 16 + 2) =
// 50, and the margins of 8 above and below make 66.
int FrmKorvaneMain::commentHeightAt(int width, int lines) const {
    const QMargins m = PctCommentaire->layout()->contentsMargins();
    // Takes off the margins, the close button and the gap before it, with 2 pixels to spare. The
    // floor of 40 keeps the width positive for a very narrow panel.
    const int textWidth = std::max(40, width - m.left() - m.right() - BtnCommentaire->width() - PctCommentaire->layout()->spacing() - 2);
    const int line = LblCommentaire->fontMetrics().lineSpacing();
    const int text = std::min(LblCommentaire->heightForWidth(textWidth), lines * line + 2);
    return std::max(text, line) + m.top() + m.bottom();
}

// Puts the panel where the inner windows leave room, trying four places in turn. It runs when a
// comment is shown and again from eventFilter when the workspace or an inner window changes. It
// moves the panel but no window.
void FrmKorvaneMain::placeComment() {
    if (!PctCommentaire->isVisible()) return;
    QWidget* view = MdiArea->viewport();
    // What the windows shown take of the workspace.
    int bottom = 0, right = 0;
    for (QMdiSubWindow* sub : MdiArea->subWindowList()) {
        if (!sub->isVisible() || sub->isMinimized()) continue;
        // The part of a window beyond the visible workspace takes no room, so it is cut off before
        // measuring.
        const QRect g = sub->geometry().intersected(view->rect());
        if (g.isEmpty()) continue;
        // QRect::bottom() is the last row inside, so 1 is added to get the first free row. A
        // window at y = 0 with height 500 gives 500, and in a workspace of 600 leaves 100 below.
        bottom = std::max(bottom, g.bottom() + 1);
        right = std::max(right, g.right() + 1);
    }
    const int below = view->height() - bottom;
    const int beside = view->width() - right;
    const int wide = commentHeightAt(view->width(), KorvaneMain::CommentMaxLines);
    QRect at;
    // With 100 free and a needed height of 66, the panel lies at y = 534 and fills the lowest 66
    // pixels.
    if (below >= wide) {
        // Under the windows, across the workspace.
        at = QRect(0, view->height() - wide, view->width(), wide);
    } else if (beside >= KorvaneMain::CommentLeastWidth) {
        // Beside them, in the bottom right-hand corner, as high as its text.
        const int high = std::min(commentHeightAt(beside, 4 * KorvaneMain::CommentMaxLines), view->height());
        at = QRect(view->width() - beside, view->height() - high, beside, high);
    } else if (below >= commentHeightAt(view->width(), 1)) {
        at = QRect(0, bottom, view->width(), below);
    } else {
        // No room left by the windows: the larger of the two strips, scrolled.
        at = beside * view->height() > below * view->width() ? QRect(right, 0, beside, view->height())
                                                             : QRect(0, bottom, view->width(), below);
        // When the windows reach both edges neither strip has any area, so the panel lies over the
        // windows along the bottom.
        if (at.width() < 1 || at.height() < 1) at = QRect(0, view->height() - wide, view->width(), wide);
    }
    // So far the rectangle is in viewport coordinates, but setGeometry wants those of the panel's
    // parent, the central widget.
    at.translate(view->mapTo(PctCommentaire->parentWidget(), QPoint(0, 0)));
    // An unchanged rectangle is not set again, as this can run many times while a window is
    // dragged.
    if (PctCommentaire->geometry() != at) PctCommentaire->setGeometry(at);
    // The panel is a sibling of the workspace and has to be on top of it to be seen.
    PctCommentaire->raise();
}

// Leaves the focus alone while a visible inner window is active. One that is active but hidden
// does not count, so the box can still take the focus then.
void FrmKorvaneMain::focusCommandBox() {
    if (QMdiSubWindow* active = MdiArea->activeSubWindow(); active && active->isVisible()) return;
    TxtCommand->setFocus(Qt::OtherFocusReason);
}

void FrmKorvaneMain::MDIForm_Activate() { focusCommandBox(); }

// Unlike activation, a click on the empty workspace moves the focus to the box even when an inner
// window is open.
void FrmKorvaneMain::MDIForm_Click() { TxtCommand->setFocus(Qt::MouseFocusReason); }

// The action's Tag is the command text itself; a null button runs an empty command.
void FrmKorvaneMain::Toolbar1_ButtonClick(QAction* button) {
    const QString tag = button ? button->property("Tag").toString() : QString();
    Trap("FrmKorvaneMain.Toolbar1_ButtonClick", Report, {tag}, [&] { KorvaneMain::RunCommandText(tag); });
}

void FrmKorvaneMain::Toolbar1_ButtonMenuClick(QAction* entry) {
    const QString tag = entry ? entry->property("Tag").toString() : QString();
    Trap("FrmKorvaneMain.Toolbar1_ButtonMenuClick", Report, {tag}, [&] { KorvaneMain::RunCommandText(tag); });
}

// Called from eventFilter at key release. Enter runs the text, while Ctrl or Escape moves the
// focus to the status strip.
void FrmKorvaneMain::TxtCommand_KeyUp(int keyCode, int shift) {
    Trap("FrmKorvaneMain.TxtCommand_KeyUp", Report, {keyCode, shift}, [&] {
        if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) {
            // Copied before pending events are handled and the box is cleared, so neither can
            // alter the command that runs.
            const QString command = TxtCommand->text();
            QCoreApplication::processEvents();
            TxtCommand->clear();
            KorvaneMain::RunCommandText(command);
            // The box stays ready for the next command unless a window opened.
            focusCommandBox();
        } else if (keyCode == Qt::Key_Control || keyCode == Qt::Key_Escape) {
            PctStatus->setFocus(Qt::OtherFocusReason);
        }
    });
}

// Handles three matters: the keys of the command box, clicks and new windows in the workspace, and
// moving the comment panel. Apart from the key cases that return early, events go on to the base
// class.
bool FrmKorvaneMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtCommand) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Each key press rewrites the flag. In Ctrl+V the press of Ctrl sets it, V clears it,
            // and the later release of Ctrl is ignored.
            m_ctrlAlone = k->key() == Qt::Key_Control;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;  // consumed
        } else if (event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(event);
            // A key held down sends repeated releases; only the real one counts, so holding Enter
            // does not run the command several times.
            if (k->isAutoRepeat()) return false;
            // Ctrl leaves the box only when pressed alone, so Ctrl+V still pastes.
            if (k->key() == Qt::Key_Control && !m_ctrlAlone) return false;
            TxtCommand_KeyUp(k->key(), int(k->modifiers()));
            return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        }
    } else if (watched == MdiArea->viewport() && event->type() == QEvent::MouseButtonRelease) {
        MDIForm_Click();
    } else if (watched == MdiArea->viewport() && event->type() == QEvent::ChildAdded) {
        // A new workspace window (still a plain object while it is being made):
        // the panel follows where it is.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) child->installEventFilter(this);
    }
    // The viewport is watched before the panel is made, hence the null test.
    if (PctCommentaire && PctCommentaire->isVisible()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // Inner windows are watched for their whole life, so the panel follows when one is
            // moved, hidden or minimised. Other watched widgets, such as the command box, do not
            // trigger it.
            if (watched == MdiArea->viewport() || qobject_cast<QMdiSubWindow*>(watched)) placeComment();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The same event also arrives when the window loses activation, so isActiveWindow() picks out the
// gain.
void FrmKorvaneMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) MDIForm_Activate();
}

// Runs every 30 seconds and does three jobs: data upkeep with the current tick, the check for a
// newer release, and the commands of the .tmr file.
void FrmKorvaneMain::TmrMax_Timer() {
    Trap("FrmKorvaneMain.TmrMax_Timer", Report, {}, [&] {
        using namespace KorvaneFunctions;
        using namespace KorvaneMain;
        if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->MainTimerMax(KorvaneMain::TimerMaxTick);
        else KorvaneMain::LogSkippedStep(QStringLiteral("MainTimerMax"));

        // Asked again at each tick while the answer is 0; the first other number ends the asking,
        // whether or not it is newer than this release.
        if (KorvaneMain::InternetAutoConnectOn && NewestRelease == 0) {
            if (KorvaneFunctions::UpdateServices* update = KorvaneFunctions::services::update.get()) {
                NewestRelease = update->GetNewVersion(NewestVersionText);
                if (NewestRelease > ProgramRelease) KorvaneMain::StatusDownload();
            } else {
                KorvaneMain::LogSkippedStep(QStringLiteral("GetNewVersion"));
            }
        }

        const QString file = KorvaneFunctions::FindPathNoCase(KorvaneMain::TimerCommandFile());
        if (!file.isEmpty()) {
            // Read afresh at each tick, so the lines are passed on again for as long as the file
            // exists. Each goes to AppExec without its outer spaces.
            for (const QString& line : KorvaneFunctions::ReadTextLines(file)) {
                if (KorvaneFunctions::CommandInterpreter* commands = KorvaneFunctions::services::commands.get()) commands->AppExec(line.trimmed());
                else KorvaneMain::LogSkippedStep(QStringLiteral("AppExec (lignes du fichier .tmr)"));
            }
        }
        // Counts 0 to 9 and starts over, so a given value returns every 10 ticks, or 5 minutes. An
        // error that leaves the block earlier does not advance it.
        KorvaneMain::TimerMaxTick = qint16((KorvaneMain::TimerMaxTick + 1) % 10);
    });
}

// Runs the command stored in the timer's Tag property once. The timer is stopped first, since
// processEvents could otherwise let it fire again before the command has run.
void FrmKorvaneMain::TmrExec_Timer() {
    TmrExec->stop();
    QCoreApplication::processEvents();
    KorvaneMain::RunCommandText(TmrExec->property("Tag").toString());
}

// A one-shot: the bar goes back to its normal text and the timer stops until it is started again.
void FrmKorvaneMain::TmrStatus_Timer() {
    Trap("FrmKorvaneMain.TmrStatus_Timer", Report, {}, [&] {
        KorvaneMain::StatusNormal();
        TmrStatus->stop();
    });
}

void FrmKorvaneMain::TmrTimeDate_Timer() {
    KorvaneFunctions::ResumeNext("FrmKorvaneMain.TmrTimeDate_Timer", [&] {
        KorvaneMain::StatusPanels* bar = KorvaneMain::MainStatusBar();
        // There is no bar before SetStatusBar has run or once MDIForm_Unload has cleared it, while
        // this timer keeps ticking.
        if (!bar) return;
        const QString now = KorvaneFunctions::SysClock().now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // Written only when the second has changed, so about every other tick leaves the panel
        // alone.
        if (bar->panelText(QStringLiteral("CLOCK")) != now) bar->setPanelText(QStringLiteral("CLOCK"), now);
    });
}

// Shared by the timer and the close button; stopping the timer matters for the button, which may
// be clicked before the time is up.
void FrmKorvaneMain::TmrCommentaire_Timer() {
    Trap("FrmKorvaneMain.TmrCommentaire_Timer", Report, {}, [&] {
        PctCommentaire->hide();
        TmrCommentaire->stop();
    });
}

void FrmKorvaneMain::BtnCommentaire_Click() { TmrCommentaire_Timer(); }

// Takes twips and turns them back into pixels. The mouse button and modifiers are merely reported
// on error, so any button acts. The two checks are independent of each other.
void FrmKorvaneMain::PctStatus_MouseUp(int button, int shift, double x, double y) {
    Trap("FrmKorvaneMain.PctStatus_MouseUp", Report, {button, shift, x, y}, [&] {
        KorvaneMain::StatusPanels* bar = KorvaneMain::MainStatusBar();
        if (!bar) return;
        const double px = x / 15.0;
        const QRect r = bar->panelRect(QStringLiteral("UPDATE"));
        // Compares the horizontal position alone, with both edges excluded: a panel from 500 with
        // width 20 answers between 500 and 520.
        if (px > r.left() && px < r.left() + r.width()) KorvaneMain::RunCommandText(QStringLiteral("mise à jour"));
        // A message the bar cuts is read whole, wrapped, when the user asks for it.
        const QString cut = KorvaneMain::CutStatusText(QPoint(int(px), int(y / 15.0)));
        if (!cut.isEmpty()) ShowComment(cut, true);
    });
}

// Brings parked windows back. A "#FRM" action restores the one window whose Tag equals its own,
// and "#AFFTOUT" restores them all; the action is then removed from the side bar.
void FrmKorvaneMain::ToolbarReduit_ButtonClick(QAction* button) {
    static constexpr const char* kProc = "FrmKorvaneMain.ToolbarReduit_ButtonClick";
    KorvaneFunctions::ResumeNext(kProc, [&] {
        const QString key = button ? button->property("Key").toString() : QString();
        auto findByTag = [](const QString& tag) -> QWidget* {
            // Without this test an empty tag would match the first window that has no Tag.
            if (tag.isEmpty()) return nullptr;
            for (QWidget* w : KorvaneMain::FormRegistry::forms())
                if (w && w->property("Tag").toString() == tag) return w;
            return nullptr;
        };
        auto showParked = [](QWidget* w) {
            // The window may have been destroyed while parked; its action is removed all the same.
            if (!w) return;
            // The frame can be a different widget from the window, so both are shown.
            QWidget* frame = KorvaneMain::FormFrame(w);
            frame->show();
            w->show();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) sub->mdiArea()->setActiveSubWindow(sub);
        };
        if (key.startsWith(QLatin1String("#FRM"))) {
            // Guarded on its own, so a window that fails to show does not keep its action in the
            // side bar.
            KorvaneFunctions::ResumeNext(kProc, [&] { showParked(findByTag(button->property("Tag").toString())); });
            ToolbarReduit->removeAction(button);
            // Deleted later because this code runs inside the action's own triggered signal.
            button->deleteLater();
        } else if (key == QLatin1String("#AFFTOUT")) {
            // Works from the last action back to the first, which is "Afficher tout" itself and
            // stays. Each round removes one action even when no window is found, so the loop ends.
            while (ToolbarReduit->actions().size() >= 2) {
                QAction* last = ToolbarReduit->actions().last();
                KorvaneFunctions::ResumeNext(kProc, [&] { showParked(findByTag(last->property("Tag").toString())); });
                ToolbarReduit->removeAction(last);
                last->deleteLater();
                QCoreApplication::processEvents();
            }
        }
        PctStatus->setFocus();
    });
}

void FrmKorvaneMain::TmrFlash_Timer(int index) { KorvaneMain::TmrFlashTick(index); }

// Refuses the close while windows are parked, and says so in the status bar. Nothing has been
// saved or closed at this point.
void FrmKorvaneMain::MDIForm_QueryUnload(int& cancel, int unloadMode) {
    Trap("FrmKorvaneMain.MDIForm_QueryUnload", Report, {cancel, unloadMode}, [&] {
        // Includes "Afficher tout", so 1 means nothing is parked, 2 means one window, and 3 or
        // more means several.
        const int buttons = int(ToolbarReduit->actions().size());
        if (buttons < 2) return;
        cancel = 1;
        KorvaneFunctions::DoBeep();
        KorvaneMain::StatusText(buttons == 2 ? QStringLiteral("Une fenêtre a été réduite dans la barre de droite mais pas fermée.")
                                             : QStringLiteral("Plusieurs fenêtres ont été réduites dans la barre de droite mais pas fermées."),
                                KorvaneMain::IconError1, 20000);
    });
}

// The position is saved first, while the window still stands as the user left it. The data service
// is disconnected after the other windows were asked to close, since they may still need it while
// closing.
void FrmKorvaneMain::MDIForm_Unload(int& cancel) {
    Trap("FrmKorvaneMain.MDIForm_Unload", Report, {cancel}, [&] {
        KorvaneMain::SaveWindowPos(this, QString());
        // forms() returns a copy of the list, so windows leaving the registry as they close do not
        // disturb the loop.
        for (QWidget* w : KorvaneMain::FormRegistry::forms()) {
            if (!w || w == this || w->objectName() == QLatin1String("FrmKorvaneMain")) continue;
            QWidget* frame = KorvaneMain::FormFrame(w);
            // The result of close() is not looked at: a window that refuses does not hold up the
            // shutdown.
            frame->close();
            if (frame != w) w->close();
        }
        KorvaneMain::MainStatusBar() = nullptr;
        if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->Disconnect();
        else KorvaneMain::LogSkippedStep(QStringLiteral("Disconnect"));
        // Batch mode unloads the forms and leaves the process running; otherwise it ends with code
        // 0. That may exit on the spot, so nothing that must happen belongs after this.
        if (KorvaneFunctions::BatchMode) KorvaneMain::UnloadAllForms();
        else KorvaneMain::EndThroughShell(0);
    });
}

// Links Qt's close event to the two handlers: QueryUnload may refuse, and Unload then does the
// work once.
void FrmKorvaneMain::closeEvent(QCloseEvent* event) {
    if (m_unloading) {
        event->accept();
        return;
    }
    int cancel = 0;
    // A close coming from the window system, such as the title bar, passes 0; one made by calling
    // close() in the program passes 1.
    MDIForm_QueryUnload(cancel, int(event->spontaneous() ? 0 : 1));
    if (cancel) {
        event->ignore();
        return;
    }
    // Set before MDIForm_Unload, because that can close this window again; the second event is
    // then accepted without repeating the work.
    m_unloading = true;
    MDIForm_Unload(cancel);
    KorvaneMain::FormRegistry::remove(this);
    event->accept();
}

#pragma once
// The program's main window: the MDI frame holding every business window, its
// toolbar (toolbar.dat, icons.dat), the command box, the side bar of parked
// windows, the status strip and the program's timers.
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMdiArea;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;

class FrmKorvaneMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls and runs the window's loading sequence.
    explicit FrmKorvaneMain(QWidget* parent = nullptr);
    ~FrmKorvaneMain() override;

    // The one main window, null when none is loaded.
    static FrmKorvaneMain* instance();

    // Builds the toolbar from toolbar.dat and icons.dat; failures go to the caller.
    void MakeToolbar();
    // Builds the status bar on PctStatus; never fails.
    void SetStatusBar();
    // Loads the plug-ins of plugins.dat; failures go to the caller.
    void LoadPlugins();
    // Shows the comment panel with the text, or hides it when the text is blank;
    // `untilClosed` keeps it until the user closes it (no delay).
    void ShowComment(const QString& text, bool untilClosed = false);

    QMdiArea* mdiArea() const { return MdiArea; }
    // Where the focus rests when no business window holds it: the command box.
    void focusCommandBox();

    // Controls, named as the window's design names them.
    QMdiArea* MdiArea = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QList<QPixmap> ImgLstToolbar;
    QToolBar* ToolbarReduit = nullptr;
    QList<QPixmap> ImgLstReduit;
    QWidget* PctToolbar = nullptr;
    QLabel* PctIcon = nullptr;
    QWidget* PctStatus = nullptr;
    QLineEdit* TxtCommand = nullptr;
    QWidget* PctCommentaire = nullptr;
    QScrollArea* ScrCommentaire = nullptr;  // holds LblCommentaire: a long text scrolls
    QLabel* LblCommentaire = nullptr;
    QToolButton* BtnCommentaire = nullptr;
    QList<QPixmap> ImgLstStatus;
    QTimer* TmrMax = nullptr;
    QTimer* TmrExec = nullptr;
    QTimer* TmrStatus = nullptr;
    QTimer* TmrTimeDate = nullptr;
    QTimer* TmrCommentaire = nullptr;

public slots:
    void MDIForm_Load();
    void MDIForm_Activate();
    void MDIForm_Click();
    // cancel: set to 1 to refuse closing; unloadMode: why the close was asked.
    void MDIForm_QueryUnload(int& cancel, int unloadMode);
    void MDIForm_Unload(int& cancel);
    void Toolbar1_ButtonClick(QAction* button);
    void Toolbar1_ButtonMenuClick(QAction* entry);
    void TxtCommand_KeyUp(int keyCode, int shift);
    void TmrMax_Timer();
    void TmrExec_Timer();
    void TmrStatus_Timer();
    void TmrTimeDate_Timer();
    void TmrCommentaire_Timer();
    void BtnCommentaire_Click();
    void PctStatus_MouseUp(int button, int shift, double x, double y);
    void ToolbarReduit_ButtonClick(QAction* button);
    void TmrFlash_Timer(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void applySettings();
    void setTitle();
    QAction* addToolbarButton(const QString& caption, int style, int image, const QString& tag);
    // The height of the comment panel at a width, its text shown up to `lines` lines.
    int commentHeightAt(int width, int lines) const;
    // Puts the comment panel over the workspace where no window is: under
    // them across the workspace when there is room for its text, else in the
    // bottom right-hand corner beside them, else in what they leave.
    void placeComment();

    QAction* m_toolbarEnd = nullptr;  // the spacer before the command box
    QActionGroup* m_buttonGroup = nullptr;  // the run of style-2 buttons being built
    bool m_unloading = false;
    bool m_ctrlAlone = false;
};

namespace KorvaneMain {

// The picture file (an icon strip) cut into `count` images of width × height, in order. The
// canvas only names the scratch control in failure reports.
void PictureToImageList(const QString& file, QWidget* canvas, qint16 width, qint16 height, qint16 count,
                        QList<QPixmap>& list);
// The most lines the comment panel shows at once across the workspace; a
// longer text scrolls in it. Beside the windows it is at least this wide.
inline constexpr int CommentMaxLines = 3;
inline constexpr int CommentLeastWidth = 140;
// The text of the status bar's main panel when it is cut and `at` (a point
// of the status strip) lies on that panel; empty otherwise.
QString CutStatusText(const QPoint& at);
// The main window's title for a connection's display name.
QString MainTitle(const QString& dbName);
// The ".tmr" command file of the program folder.
QString TimerCommandFile();

}  // namespace KorvaneMain

#pragma once
// The status bar as every layer below the shell writes to it: these go to the
// shell's service (base/Services.h) and do nothing while none is installed
// (batch runs, tests without a main window). The shell's own code and the
// bar itself are in shell/StatusBar.h.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

namespace KorvaneFunctions {

// Status icon numbers (positions in the main window's ImgLstStatus).
enum StatusIconNumber : qint32 {
    IconBlank = 0, IconSave1, IconSave2, IconWait1, IconWait2, IconPrint, IconError1, IconError2, IconSearch,
    IconOK, IconPhone1, IconPhone2, IconPhone3, IconImg, IconFile, IconWrite, IconBook, IconUser, IconFolder,
    IconDownload, IconUpdate,
};

// A message: text in the main panel, icon beside it. With a duration (ms) the
// normal text comes back after it; with 0 the message stays.
void StatusText(const QString& text, qint32 icon = IconBlank, int durationMs = 0);
void StatusIcon(qint32 icon);
// Clamps percent to 0..100 (written back) and shows it in the gauge.
void StatusProgress(double& percent);
// "Prêt", no gauge, blank icon.
void StatusNormal();
// The plug-in panel's text.
void StatusPlugin(const QString& text);
// Shows the comment panel with the text, or hides it for a blank text.
void ShowComment(const QString& text);
// Paints the bar now, for work that holds the event loop meanwhile.
void StatusRepaint();

// A long list or report the user can stop with Escape. While one lives, the
// keyboard and the mouse go to it alone: Escape asks it to stop, other input
// is dropped, so that no window's handler runs in the middle of the work.
class LongWork final : public QObject {
public:
    LongWork();
    ~LongWork() override;
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;
    // Lets the program paint and read the keyboard (at most every 100 ms);
    // true from the moment Escape was pressed, and then says so in the bar.
    bool Stopped();
    // The gauge at done of count, shown every `every` items and at the last;
    // then Stopped().
    bool StoppedAt(qint64 done, qint64 count, qint64 every);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_stopped = false;
    bool m_said = false;
    QElapsedTimer m_polled;
};

}  // namespace KorvaneFunctions

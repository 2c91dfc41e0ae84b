#pragma once
// The status strip every window writes to: a bar of six named panels (icon,
// main text, plug-in, progress gauge, update notice, clock) drawn on the main
// window's PctStatus, and the procedures that write into it. Every procedure
// does nothing while no main window has built the bar (tests, batch runs).
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "base/Status.h"

namespace KorvaneMain {

// The owner-drawn status bar component: panels addressed by key, laid out left
// to right; one panel takes the free width.
class StatusPanels : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* surface);

    void setImageList(const QList<QPixmap>& images) { m_images = images; update(); }
    // icon: position in the image list, below 0 for none.
    void addPanel(const QString& key, const QString& text, int icon, int minWidth, bool spring, bool autoSize);
    // The surface shows a size grip beside the bar.
    void setSizeGrip(bool on);
    bool hasSizeGrip() const { return m_sizeGrip; }
    QString panelText(const QString& key) const;
    void setPanelText(const QString& key, const QString& text);
    int panelIcon(const QString& key) const;
    void setPanelIcon(const QString& key, int icon);
    // In the surface's pixels; an empty rectangle for an unknown key.
    QRect panelRect(const QString& key) const;
    // False when the panel's text is cut at its width (or has several lines).
    bool showsWhole(const QString& key) const;
    // True once the bar has had the width of a shown window (it keeps it
    // while the window is hidden, as during a backup).
    bool laidOut() const { return m_laidOut; }
    QStringList keys() const;
    int barHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Panel {
        QString key;
        QString text;
        int icon = -1;
        int minWidth = 0;
        bool spring = false;
        bool autoSize = false;
    };
    Panel* find(const QString& key);
    const Panel* find(const QString& key) const;
    QList<QRect> layoutPanels() const;
    int contentWidth(const Panel& p) const;

    QList<Panel> m_panels;
    QList<QPixmap> m_images;
    bool m_sizeGrip = false;
    bool m_laidOut = false;
};

}  // namespace KorvaneMain

namespace KorvaneMain {

// The status bar of the main window; null before SetStatusBar and after the
// main window has unloaded.
QPointer<KorvaneMain::StatusPanels>& MainStatusBar();

using KorvaneFunctions::StatusIconNumber;
using enum KorvaneFunctions::StatusIconNumber;
// The keys of the 21 status icons ("#BLANK" … "#UPDATE"), by number.
const QStringList& StatusIconKeys();

// Writes a message: text in "MAIN", icon in "ICON". With a duration (ms) the
// normal text comes back after it; with 0 the message stays. A message the
// panel cuts is whole in its tool tip, and a click on it shows it wrapped in
// the comment panel: the panel never opens by itself over the windows.
void StatusText(const QString& text, qint32 icon = IconBlank, qint16 durationMs = 0);
void StatusIcon(qint32 icon);
// Clamps percent to 0..100 (written back) and shows it as a run of up to 17 "|".
void StatusProgress(double& percent);
void StatusPlugin(const QString& text);
// The new-version notice in the "UPDATE" panel and the main text.
void StatusDownload();
// "Prêt" (or the update warning when the database is newer than the program),
// no gauge, blank icon.
void StatusNormal();
// Shows the comment panel with the text, or hides it for a blank text.
void ShowComment(const QString& text);

// The "|" run StatusProgress shows for a clamped percent.
QString ProgressBars(double percent);

}  // namespace KorvaneMain

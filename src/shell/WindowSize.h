#pragma once
// A business window's size as the user sees it (its workspace frame's when it
// sits in one) and the size it keeps in its settings section, in twips.
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace KorvaneMain {

inline constexpr int TwipsPerPixel = 15;

QSize OuterSize(const QWidget& window);
// Sets the size as the user sees it; a window whose controls are laid out is
// never made smaller than they need.
void SetOuterSize(QWidget& window, const QSize& outer);
// The least size (the window's own, frame not counted) at which every control
// shows: its declared minimum, its layout's, or what its hand-placed controls
// span.
QSize LeastSize(const QWidget& window);
// Sizes a window's new workspace frame to hold it at `inner`, never below its
// least size (a frame does not take its window's size by itself).
void FitFrame(QWidget& window, const QSize& inner);
// "Width" and "Height" of `section`; a missing or unreadable value, or one
// below the window's least size, keeps the designed one (stepped over and
// logged under `procedure`).
void ApplyStoredSize(QWidget& window, const QString& section, const char* procedure);
// Stores the outer size in twips; a size that cannot be stored must not keep
// the window open (stepped over and logged under `procedure`).
void StoreSize(const QWidget& window, const QString& section, const char* procedure);
// `wanted` cut to the size of `available`, then moved inside it.
QRect FitInside(const QRect& wanted, const QRect& available);
// The room a window may take: its workspace's visible area when it sits in
// one, else the available area of its screen (task bars left out).
QSize RoomFor(const QWidget& window);
// A window whose controls need more than `room` gets them in a scroll area
// filling it, so that it can be made that small with every control in reach.
// True when the window scrolls.
bool ScrollWhenLarger(QWidget& window, const QSize& room);
// A top-level window kept on its screen's available area: its frame no larger
// (scrolling when its controls need more) and inside it.
void FitOnScreen(QWidget& window);
// While `owner` lives, every top-level window is fitted on its screen each
// time it shows (the main window keeps its own place).
void KeepWindowsOnScreen(QWidget* owner);

// Grows a window made smaller than `least`; `resizing` guards against the
// resize this causes re-entering.
void KeepLeastSize(QWidget& window, const QSize& least, bool& resizing);

}  // namespace KorvaneMain

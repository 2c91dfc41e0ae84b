#pragma once
// A business window's size as the user sees it (its workspace frame's when it
// sits in one) and the size it keeps in its settings section, in twips.
#include <QSize>
#include <QString>

class QWidget;

namespace qv {

inline constexpr int TwipsPerPixel = 15;

QSize OuterSize(const QWidget& window);
void SetOuterSize(QWidget& window, const QSize& outer);
// "Width" and "Height" of `section`; a missing or unreadable value keeps the
// designed one (stepped over and logged under `procedure`).
void ApplyStoredSize(QWidget& window, const QString& section, const char* procedure);
// Stores the outer size in twips; a size that cannot be stored must not keep
// the window open (stepped over and logged under `procedure`).
void StoreSize(const QWidget& window, const QString& section, const char* procedure);
// Grows a window made smaller than `least`; `resizing` guards against the
// resize this causes re-entering.
void KeepLeastSize(QWidget& window, const QSize& least, bool& resizing);

}  // namespace qv

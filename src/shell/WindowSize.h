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

}  // namespace qv

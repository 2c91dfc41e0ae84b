#include "base/Status.h"

#include "base/Services.h"

namespace qv {

void StatusText(const QString& text, qint32 icon, int durationMs) {
    if (ShellServices* shell = services::shell.get()) shell->StatusText(text, icon, durationMs);
}

void StatusIcon(qint32 icon) {
    if (ShellServices* shell = services::shell.get()) shell->StatusIcon(icon);
}

void StatusProgress(double& percent) {
    if (!(percent >= 0)) percent = 0;  // NaN too
    if (percent > 100) percent = 100;
    if (ShellServices* shell = services::shell.get()) shell->StatusProgress(percent);
}

void StatusNormal() {
    if (ShellServices* shell = services::shell.get()) shell->StatusNormal();
}

void StatusPlugin(const QString& text) {
    if (ShellServices* shell = services::shell.get()) shell->StatusPlugin(text);
}

void ShowComment(const QString& text) {
    if (ShellServices* shell = services::shell.get()) shell->ShowComment(text);
}

void StatusRepaint() {
    if (ShellServices* shell = services::shell.get()) shell->StatusRepaint();
}

}  // namespace qv

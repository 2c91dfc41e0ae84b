#include "shell/WindowSize.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace qv {

QSize OuterSize(const QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) return sub->size();
    return window.isWindow() ? window.frameGeometry().size() : window.size();
}

void SetOuterSize(QWidget& window, const QSize& outer) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
        sub->resize(outer);
        return;
    }
    const QSize decoration = window.isWindow() ? window.frameGeometry().size() - window.size() : QSize();
    window.resize(outer - decoration);
}

void ApplyStoredSize(QWidget& window, const QString& section, const char* procedure) {
    KorvaneFunctions::ResumeNext(procedure, [&] {
        for (const char* key : {"Width", "Height"}) {
            const QString text = KorvaneFunctions::Decimales(KorvaneFunctions::GetSetting(section, QString::fromLatin1(key)));
            if (!Compat::IsNumeric(text)) continue;
            const int pixels = qRound(Compat::CDbl(text) / TwipsPerPixel);
            QSize outer = OuterSize(window);
            (qstrcmp(key, "Width") == 0 ? outer.rwidth() : outer.rheight()) = pixels;
            SetOuterSize(window, outer);
        }
    });
}

void StoreSize(const QWidget& window, const QString& section, const char* procedure) {
    const QSize outer = OuterSize(window);
    KorvaneFunctions::ResumeNext(procedure, [&] {
        KorvaneFunctions::SaveSetting(section, QStringLiteral("Width"), QString::number(outer.width() * TwipsPerPixel));
        KorvaneFunctions::SaveSetting(section, QStringLiteral("Height"), QString::number(outer.height() * TwipsPerPixel));
    });
}

void KeepLeastSize(QWidget& window, const QSize& least, bool& resizing) {
    const QSize outer = OuterSize(window);
    if (resizing || (outer.width() >= least.width() && outer.height() >= least.height())) return;
    // A hidden window gets its resize later: the caller lays out the current size anyway.
    resizing = true;
    SetOuterSize(window, outer.expandedTo(least));
    resizing = false;
}

}  // namespace qv

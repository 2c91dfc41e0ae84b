#include "shell/WindowSize.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"

#include <QLayout>
#include <QMdiSubWindow>
#include <QWidget>

#include <algorithm>

namespace KorvaneMain {

namespace {

QSize frameDecoration(const QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
        const QMargins m = sub->contentsMargins();
        return {m.left() + m.right(), m.top() + m.bottom()};
    }
    return window.isWindow() ? window.frameGeometry().size() - window.size() : QSize();
}

}  // namespace

QSize OuterSize(const QWidget& window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) return sub->size();
    return window.isWindow() ? window.frameGeometry().size() : window.size();
}

void SetOuterSize(QWidget& window, const QSize& outer) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
        sub->resize(outer);
        return;
    }
    window.resize(outer - frameDecoration(window));
}

QSize LeastSize(const QWidget& window) {
    QSize least = window.minimumSize();
    if (window.layout()) {
        least = least.expandedTo(window.layout()->totalMinimumSize());
    } else {
        // Controls at fixed places: as far right and down as they reach, with
        // the margin they keep on the left and at the top (a few pixels).
        const QRect spanned = window.childrenRect();
        if (spanned.isValid())
            least = least.expandedTo(QSize(spanned.right() + 1 + std::clamp(spanned.left(), 0, 16),
                                           spanned.bottom() + 1 + std::clamp(spanned.top(), 0, 16)));
    }
    return least;
}

void FitFrame(QWidget& window, const QSize& inner) {
    SetOuterSize(window, inner.expandedTo(LeastSize(window)) + frameDecoration(window));
}

void ApplyStoredSize(QWidget& window, const QString& section, const char* procedure) {
    KorvaneFunctions::ResumeNext(procedure, [&] {
        const QSize least = LeastSize(window) + frameDecoration(window);
        for (const char* key : {"Width", "Height"}) {
            const QString text = KorvaneFunctions::Decimales(KorvaneFunctions::GetSetting(section, QString::fromLatin1(key)));
            if (!KorvaneFunctions::IsNumeric(text)) continue;
            const int pixels = qRound(KorvaneFunctions::CDbl(text) / TwipsPerPixel);
            const bool width = qstrcmp(key, "Width") == 0;
            // A size the window cannot be used at (saved while it was shrunk
            // to its title bar) is not given back.
            if (pixels < (width ? least.width() : least.height())) continue;
            QSize outer = OuterSize(window);
            (width ? outer.rwidth() : outer.rheight()) = pixels;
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

}  // namespace KorvaneMain

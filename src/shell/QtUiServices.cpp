// The Qt implementation of the UI services: real message boxes, input boxes
// and file dialogs. The seam itself (base/UiServices) needs no widgets.
#include "shell/QtUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

namespace KorvaneMain {

namespace {

QMessageBox::Icon qtIcon(KorvaneFunctions::MsgIcon icon) {
    switch (icon) {
    case KorvaneFunctions::MsgIcon::Critical: return QMessageBox::Critical;
    case KorvaneFunctions::MsgIcon::Question: return QMessageBox::Question;
    case KorvaneFunctions::MsgIcon::Exclamation: return QMessageBox::Warning;
    case KorvaneFunctions::MsgIcon::Information: return QMessageBox::Information;
    case KorvaneFunctions::MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonDef {
    KorvaneFunctions::MsgAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

QList<ButtonDef> buttonsOf(KorvaneFunctions::MsgButtons b) {
    switch (b) {
    case KorvaneFunctions::MsgButtons::OK: return {{KorvaneFunctions::MsgAnswer::OK, "OK", QMessageBox::AcceptRole}};
    case KorvaneFunctions::MsgButtons::OKCancel:
        return {{KorvaneFunctions::MsgAnswer::OK, "OK", QMessageBox::AcceptRole}, {KorvaneFunctions::MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    case KorvaneFunctions::MsgButtons::AbortRetryIgnore:
        return {{KorvaneFunctions::MsgAnswer::Abort, "&Abandonner", QMessageBox::RejectRole},
                {KorvaneFunctions::MsgAnswer::Retry, "&Réessayer", QMessageBox::AcceptRole},
                {KorvaneFunctions::MsgAnswer::Ignore, "&Ignorer", QMessageBox::AcceptRole}};
    case KorvaneFunctions::MsgButtons::YesNoCancel:
        return {{KorvaneFunctions::MsgAnswer::Yes, "&Oui", QMessageBox::YesRole},
                {KorvaneFunctions::MsgAnswer::No, "&Non", QMessageBox::NoRole},
                {KorvaneFunctions::MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    case KorvaneFunctions::MsgButtons::YesNo:
        return {{KorvaneFunctions::MsgAnswer::Yes, "&Oui", QMessageBox::YesRole}, {KorvaneFunctions::MsgAnswer::No, "&Non", QMessageBox::NoRole}};
    case KorvaneFunctions::MsgButtons::RetryCancel:
        return {{KorvaneFunctions::MsgAnswer::Retry, "&Réessayer", QMessageBox::AcceptRole},
                {KorvaneFunctions::MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    }
    return {};
}

// A word longer than a box is wide (a path, an address) may break after its
// separators, or anywhere past 40 characters: the box wraps only at spaces
// and would cut it.
QString breakable(const QString& text) {
    constexpr int kLongWord = 40;
    const QChar mayBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) run = 0;
        else if (run >= kLongWord) {
            out += mayBreak;
            run = 0;
        }
        out += c;
        if (c.isSpace()) continue;
        ++run;
        if (run > 1 && (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('_'))) {
            out += mayBreak;
            run = 0;
        }
    }
    return out;
}

class QtUiServices : public KorvaneFunctions::UiServices {
public:
    KorvaneFunctions::MsgAnswer messageBox(const KorvaneFunctions::MsgBoxRequest& r) override {
        QMessageBox box(qtIcon(r.icon), r.title.isEmpty() ? KorvaneFunctions::AppTitle : r.title, breakable(r.text),
                        QMessageBox::NoButton, QApplication::activeWindow());
        const auto defs = buttonsOf(r.buttons);
        QList<QAbstractButton*> made;
        for (const auto& d : defs) made.append(box.addButton(QString::fromUtf8(d.text), d.role));
        int def = qBound(1, r.defaultButton, int(defs.size()));
        box.setDefaultButton(qobject_cast<QPushButton*>(made[def - 1]));
        // Escape answers Cancel where there is one, else the single button.
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].answer == KorvaneFunctions::MsgAnswer::Cancel || defs.size() == 1) box.setEscapeButton(made[i]);
        box.exec();
        int idx = made.indexOf(box.clickedButton());
        return idx >= 0 ? defs[idx].answer : KorvaneFunctions::AnswerOfButton(r.buttons, def);
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& def) override {
        QInputDialog box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? KorvaneFunctions::AppTitle : title);
        box.setLabelText(prompt);
        box.setTextValue(def);
        // French even where Qt's translations are missing.
        box.setOkButtonText(QStringLiteral("OK"));
        box.setCancelButtonText(QStringLiteral("Annuler"));
        if (box.exec() != QDialog::Accepted) return std::nullopt;
        return box.textValue();
    }
    QString openFileName(const KorvaneFunctions::FileDialogRequest& r) override {
        QString start = r.fileName.isEmpty() ? r.directory : QDir(r.directory).filePath(r.fileName);
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), r.title, start, r.filter);
    }
    QString saveFileName(const KorvaneFunctions::FileDialogRequest& r) override {
        QString start = r.fileName.isEmpty() ? r.directory : QDir(r.directory).filePath(r.fileName);
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), r.title, start, r.filter);
    }
    QString folderName(const QString& title, const QString& start) override {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
    }
    void beep() override { QApplication::beep(); }
    void tone(int, int) override { QApplication::beep(); }
};

class UnattendedUiServices : public QtUiServices {
public:
    KorvaneFunctions::MsgAnswer messageBox(const KorvaneFunctions::MsgBoxRequest& r) override { return KorvaneFunctions::AnswerOfButton(r.buttons, r.defaultButton); }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const KorvaneFunctions::FileDialogRequest&) override { return {}; }
    QString saveFileName(const KorvaneFunctions::FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    int showModal(QDialog&) override { return QDialog::Rejected; }
};

}  // namespace

bool InstallQtTranslations() {
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

bool SpeakFrench() {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    return InstallQtTranslations();
}

std::unique_ptr<KorvaneFunctions::UiServices> MakeQtUiServices() { return std::make_unique<QtUiServices>(); }

std::unique_ptr<KorvaneFunctions::UiServices> MakeUnattendedUiServices() { return std::make_unique<UnattendedUiServices>(); }

}  // namespace KorvaneMain

// The base layer declares it; its answer needs a widget.
int KorvaneFunctions::UiServices::showModal(QDialog& dialog) { return dialog.exec(); }

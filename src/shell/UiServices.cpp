/*
 * Puts message boxes, prompts, file choosers, modal dialogs and beeps behind one replaceable
 * service object. Ui() hands out the object kept in current(), creating the Qt one when there is
 * none, and SetUi() swaps it. MsgBox and InputBox answer at once in batch mode and otherwise go to
 * that object; ShowModal goes there in either mode. The button table serves both the real boxes
 * and the answers given without one.
 */
#include "shell/UiServices.h"

#include "shell/ErrorHandler.h"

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

namespace qv {

namespace {

std::unique_ptr<UiServices>& current() {
    static std::unique_ptr<UiServices> services;
    return services;
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The text is UTF-8. The role also decides Escape where messageBox sets no escape button: Qt then
// takes a sole reject-role button, or a sole No, so Escape means Abort in an Abort/Retry/Ignore
// box.
struct ButtonDef {
    MsgAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The order matters: callers give the default button as a position counted from 1, so position 2
// of YesNo is No.
QList<ButtonDef> buttonsOf(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK: return {{MsgAnswer::OK, "OK", QMessageBox::AcceptRole}};
    case MsgButtons::OKCancel:
        return {{MsgAnswer::OK, "OK", QMessageBox::AcceptRole}, {MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    case MsgButtons::AbortRetryIgnore:
        return {{MsgAnswer::Abort, "&Abandonner", QMessageBox::RejectRole},
                {MsgAnswer::Retry, "&Réessayer", QMessageBox::AcceptRole},
                {MsgAnswer::Ignore, "&Ignorer", QMessageBox::AcceptRole}};
    case MsgButtons::YesNoCancel:
        return {{MsgAnswer::Yes, "&Oui", QMessageBox::YesRole},
                {MsgAnswer::No, "&Non", QMessageBox::NoRole},
                {MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    case MsgButtons::YesNo:
        return {{MsgAnswer::Yes, "&Oui", QMessageBox::YesRole}, {MsgAnswer::No, "&Non", QMessageBox::NoRole}};
    case MsgButtons::RetryCancel:
        return {{MsgAnswer::Retry, "&Réessayer", QMessageBox::AcceptRole},
                {MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    }
    return {};
}

class QtUiServices : public UiServices {
public:
    MsgAnswer messageBox(const MsgBoxRequest& r) override {
        QMessageBox box(qtIcon(r.icon), r.title.isEmpty() ? AppTitle : r.title, r.text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        const auto defs = buttonsOf(r.buttons);
        QList<QAbstractButton*> made;
        for (const auto& d : defs) made.append(box.addButton(QString::fromUtf8(d.text), d.role));
        // Positions out of range are pulled in: in a two-button box 0 becomes 1 and 5 becomes 2.
        int def = qBound(1, r.defaultButton, int(defs.size()));
        box.setDefaultButton(qobject_cast<QPushButton*>(made[def - 1]));
        // Escape answers Cancel where there is one, else the single button.
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].answer == MsgAnswer::Cancel || defs.size() == 1) box.setEscapeButton(made[i]);
        box.exec();
        int idx = made.indexOf(box.clickedButton());
        // The two lists run in step; when no button of ours was clicked, the default one answers.
        return idx >= 0 ? defs[idx].answer : AnswerOfButton(r.buttons, def);
    }
    // No value means Cancel, while an empty text confirmed with OK comes back as an empty string.
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& def) override {
        QInputDialog box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? AppTitle : title);
        box.setLabelText(prompt);
        box.setTextValue(def);
        // French even where Qt's translations are missing.
        box.setOkButtonText(QStringLiteral("OK"));
        box.setCancelButtonText(QStringLiteral("Annuler"));
        if (box.exec() != QDialog::Accepted) return std::nullopt;
        return box.textValue();
    }
    // An absolute file name overrides the directory. Cancelling gives an empty name.
    QString openFileName(const FileDialogRequest& r) override {
        QString start = r.fileName.isEmpty() ? r.directory : QDir(r.directory).filePath(r.fileName);
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), r.title, start, r.filter);
    }
    QString saveFileName(const FileDialogRequest& r) override {
        QString start = r.fileName.isEmpty() ? r.directory : QDir(r.directory).filePath(r.fileName);
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), r.title, start, r.filter);
    }
    QString folderName(const QString& title, const QString& start) override {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
    }
    void beep() override { QApplication::beep(); }
    void tone(int, int) override { QApplication::beep(); }
};

// Answers without opening a window: message boxes take their default button, everything else
// counts as cancelled. Only the beeps are inherited unchanged.
class UnattendedUiServices : public QtUiServices {
public:
    MsgAnswer messageBox(const MsgBoxRequest& r) override { return AnswerOfButton(r.buttons, r.defaultButton); }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    int showModal(QDialog&) override { return QDialog::Rejected; }
};

}  // namespace

bool InstallQtTranslations() {
    // The application owns the translator. The pointer clears itself when that is destroyed, so a
    // later call loads it again instead of trusting a dead object.
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Nothing is remembered on failure, so the next call tries again.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

UiServices& Ui() {
    auto& c = current();
    if (!c) c = MakeQtUiServices();
    return *c;
}

// The caller receives the previous object and can put it back later; dropping the result destroys
// it. Passing null, or restoring a null result, makes Ui() build the Qt services at its next call.
std::unique_ptr<UiServices> SetUi(std::unique_ptr<UiServices> services) {
    auto previous = std::move(current());
    current() = std::move(services);
    return previous;
}

std::unique_ptr<UiServices> MakeQtUiServices() { return std::make_unique<QtUiServices>(); }

std::unique_ptr<UiServices> MakeUnattendedUiServices() { return std::make_unique<UnattendedUiServices>(); }

int UiServices::showModal(QDialog& dialog) { return dialog.exec(); }

int ShowModal(QDialog& dialog) { return Ui().showModal(dialog); }

// Shares the table and the clamping with the real box, so YesNo with position 2 gives No either
// way.
MsgAnswer AnswerOfButton(MsgButtons buttons, int position) {
    const auto defs = buttonsOf(buttons);
    return defs[qBound(1, position, int(defs.size())) - 1].answer;
}

// Batch mode is tested before Ui(), so even a replacement service is not consulted.
MsgAnswer MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title, int defaultButton) {
    if (KorvaneFunctions::BatchMode) return AnswerOfButton(buttons, defaultButton);
    return Ui().messageBox({text, icon, buttons, defaultButton, title});
}

// In batch mode the default text is not used as an answer: the caller sees a cancelled prompt.
std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (KorvaneFunctions::BatchMode) return std::nullopt;
    return Ui().inputBox(prompt, title, defaultText);
}

}  // namespace qv

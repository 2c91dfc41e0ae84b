// The Qt implementation of the UI services: real message boxes, input boxes
// and file dialogs. The seam itself (base/UiServices) needs no widgets.
#include "base/UiServices.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace qv {

namespace {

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

struct ButtonDef {
    MsgAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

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
        int def = qBound(1, r.defaultButton, int(defs.size()));
        box.setDefaultButton(qobject_cast<QPushButton*>(made[def - 1]));
        // Escape answers Cancel where there is one, else the single button.
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].answer == MsgAnswer::Cancel || defs.size() == 1) box.setEscapeButton(made[i]);
        box.exec();
        int idx = made.indexOf(box.clickedButton());
        return idx >= 0 ? defs[idx].answer : AnswerOfButton(r.buttons, def);
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& def) override {
        bool ok = false;
        QString s = QInputDialog::getText(QApplication::activeWindow(), title.isEmpty() ? AppTitle : title, prompt,
                                          QLineEdit::Normal, def, &ok);
        if (!ok) return std::nullopt;
        return s;
    }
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

}  // namespace

std::unique_ptr<UiServices> MakeQtUiServices() { return std::make_unique<QtUiServices>(); }

int UiServices::showModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace qv

#include "FakeUi.h"

#include <QCoreApplication>
#include <QDialog>

namespace qvtest {

KorvaneFunctions::MsgAnswer FakeUi::messageBox(const KorvaneFunctions::MsgBoxRequest& r) {
    boxes.append({r.text, r.icon, r.buttons, r.title});
    if (answers.empty()) return KorvaneFunctions::AnswerOfButton(r.buttons, r.defaultButton);
    auto a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> FakeUi::inputBox(const QString& prompt, const QString& title, const QString& def) {
    prompts.append(prompt);
    inputTitles.append(title);
    inputDefaults.append(def);
    if (inputs.empty()) return std::nullopt;
    std::optional<QString> a;
    a.swap(inputs.front());
    inputs.pop_front();
    return a;
}

static QString pop(std::deque<QString>& q) {
    if (q.empty()) return {};
    QString s = q.front();
    q.pop_front();
    return s;
}

QString FakeUi::openFileName(const KorvaneFunctions::FileDialogRequest& r) {
    fileRequests.append(r);
    return pop(openFiles);
}
QString FakeUi::saveFileName(const KorvaneFunctions::FileDialogRequest& r) {
    fileRequests.append(r);
    return pop(saveFiles);
}
QString FakeUi::folderName(const QString&, const QString&) { return pop(folders); }

int FakeUi::showModal(QDialog& dialog) {
    dialogTitles.append(dialog.windowTitle());
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QCoreApplication::processEvents();
    if (!dialogs.empty()) {
        auto script = std::move(dialogs.front());
        dialogs.pop_front();
        script(dialog);
    }
    if (dialog.isVisible()) dialog.close();
    return dialog.result();
}

ScopedFakeUi::ScopedFakeUi() {
    auto ui = std::make_unique<FakeUi>();
    m_ui = ui.get();
    m_previous = KorvaneFunctions::SetUi(std::move(ui));
}
ScopedFakeUi::~ScopedFakeUi() { KorvaneFunctions::SetUi(std::move(m_previous)); }

}  // namespace qvtest

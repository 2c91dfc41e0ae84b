#include "base/UiServices.h"

#include "base/ErrorHandler.h"
#include "base/Secrets.h"

#include <QtGlobal>

namespace KorvaneFunctions {

namespace {

std::unique_ptr<UiServices>& current() {
    static std::unique_ptr<UiServices> services;
    return services;
}

// The answers of a box's buttons, in their order.
QList<MsgAnswer> answersOf(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK: return {MsgAnswer::OK};
    case MsgButtons::OKCancel: return {MsgAnswer::OK, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel: return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo: return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel: return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    return {};
}

}  // namespace

UiServices& Ui() {
    auto& c = current();
    // The program installs the Qt implementation before anything runs, tests a scripted one.
    if (!c) qFatal("No UI services installed");
    return *c;
}

std::unique_ptr<UiServices> SetUi(std::unique_ptr<UiServices> services) {
    auto previous = std::move(current());
    current() = std::move(services);
    return previous;
}

int ShowModal(QDialog& dialog) { return Ui().showModal(dialog); }

MsgAnswer AnswerOfButton(MsgButtons buttons, int position) {
    const auto answers = answersOf(buttons);
    return answers[qBound(1, position, int(answers.size())) - 1];
}

MsgAnswer MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title, int defaultButton) {
    if (KorvaneFunctions::BatchMode) return AnswerOfButton(buttons, defaultButton);
    // A box may quote a server's or a file's text: never with a password in it.
    return Ui().messageBox({MaskSecrets(text), icon, buttons, defaultButton, MaskSecrets(title)});
}

bool SomeoneToAnswer() { return !KorvaneFunctions::BatchMode && Ui().attended(); }

std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (KorvaneFunctions::BatchMode) return std::nullopt;
    return Ui().inputBox(MaskSecrets(prompt), MaskSecrets(title), defaultText);
}

}  // namespace KorvaneFunctions

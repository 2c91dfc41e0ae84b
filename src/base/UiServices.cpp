/*
 * Gives the program its message boxes, input boxes and modal windows through one replaceable
 * services object kept in a static pointer. MsgBox and InputBox look at BatchMode first and answer
 * by themselves when it is on; otherwise they mask secrets in the text and title and hand over to
 * the object Ui() returns. InputBoxUntilTaken loops over these two, and InputRecordNumber is that
 * loop with a number check. SetUi must have installed a services object before anything reaches
 * Ui().
 */
#include "base/UiServices.h"

#include "base/Conflict.h"
#include "base/EntryNumbers.h"
#include "base/ErrorHandler.h"
#include "base/Secrets.h"

#include <QtGlobal>

namespace KorvaneFunctions {

namespace {

// The function-local static is built on first use, so a call from another file's static
// initialiser still finds it constructed.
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

// The old services are moved out before the new ones go in, so they survive and the caller can put
// them back. Passing null leaves none installed, and the next Ui() aborts.
std::unique_ptr<UiServices> SetUi(std::unique_ptr<UiServices> services) {
    auto previous = std::move(current());
    current() = std::move(services);
    return previous;
}

int ShowModal(QDialog& dialog) { return Ui().showModal(dialog); }

MsgAnswer AnswerOfButton(MsgButtons buttons, int position) {
    const auto answers = answersOf(buttons);
    // Positions count from 1 and are clamped to the buttons there are: for YesNo, 0 gives Yes and
    // 3 gives No.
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
    // The default text goes unmasked: InputBoxUntilTaken passes back what was typed this way, and
    // masking would alter the answer.
    return Ui().inputBox(MaskSecrets(prompt), MaskSecrets(title), defaultText);
}

std::optional<QString> InputBoxUntilTaken(const QString& prompt, const QString& title, const QString& defaultText,
                                          const std::function<bool(const QString&)>& take) {
    QString typed = defaultText;
    for (;;) {
        const std::optional<QString> answer = InputBox(prompt, title, typed);
        // In batch mode InputBox gives nullopt, so the loop ends here at once and take is not
        // called.
        if (!answer || answer->trimmed().isEmpty()) return std::nullopt;
        try {
            if (take(*answer)) return answer;
        } catch (const Refusal& refusal) {
            MsgBox(refusal.description(), MsgIcon::Information, MsgButtons::OK, title);
        } catch (const KvError& error) {
            // A refusal a trap on the way has shown already.
            if (error.number() != Err::RefusalShown) throw;
        }
        typed = *answer;
    }
}

QString TypedRefusalText(const QString& field, const QString& accepts, const QString& typed) {
    const QString t = typed.trimmed();
    // At most 40 characters are shown: 41 typed become the first 37 plus three dots.
    const QString shown = t.size() > 40 ? t.left(37) + QStringLiteral("...") : t;
    // One arg call with three texts fills the places in a single pass, so a "%2" inside the typed
    // value stays as it is.
    return QStringLiteral("La valeur « %1 » est refusée : « %2 » accepte %3.").arg(shown, field, accepts);
}

std::optional<qint32> InputRecordNumber(const QString& prompt, const QString& title) {
    QString label = prompt.trimmed();
    while (label.endsWith(QLatin1Char(':'))) label.chop(1);
    label = label.trimmed();
    // 10 is the length of "Entrez le ", its final blank included.
    if (label.startsWith(QLatin1String("Entrez le "))) label = label.mid(10);
    if (!label.isEmpty()) label[0] = label[0].toUpper();
    std::optional<qint32> number;
    InputBoxUntilTaken(prompt, title, QString(), [&](const QString& typed) {
        number = WholeEntry(typed, 1);
        if (!number)
            MsgBox(TypedRefusalText(label, QStringLiteral("un numéro entier de 1 à 2\u00A0147\u00A0483\u00A0647"), typed), MsgIcon::Information,
                   MsgButtons::OK);
        return number.has_value();
    });
    return number;
}

}  // namespace KorvaneFunctions

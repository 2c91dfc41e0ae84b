#pragma once
// The one place windows and procedures reach message boxes, input boxes, file
// dialogs and sounds. Tests install a scripted implementation.
#include <QString>
#include <QStringList>
#include <memory>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace KorvaneFunctions {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
// Values of the original's answers, so stored comparisons stay readable.
enum class MsgAnswer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MsgBoxRequest {
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    int defaultButton = 1;  // 1..3, the position of the default button
    QString title;
};

struct FileDialogRequest {
    QString title;
    QString directory;
    QString fileName;
    QString filter;  // Qt filter form: "Fichiers texte (*.txt);;Tous (*)"
};

class UiServices {
public:
    virtual ~UiServices() = default;
    virtual MsgAnswer messageBox(const MsgBoxRequest& request) = 0;
    // nullopt when the user cancels.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // Empty text when the user cancels.
    virtual QString openFileName(const FileDialogRequest& request) = 0;
    virtual QString saveFileName(const FileDialogRequest& request) = 0;
    virtual QString folderName(const QString& title, const QString& startFolder) = 0;
    virtual void beep() = 0;
    virtual void tone(int frequencyHz, int durationMs) = 0;
    // Shows one of our own windows modally until it closes; its QDialog result.
    virtual int showModal(QDialog& dialog);
    // No for the services of a run with no display: its boxes get their default answer.
    virtual bool attended() const { return true; }
};

// The installed services; a Qt implementation unless a test installed another.
UiServices& Ui();
// Takes ownership; returns the previous one.
std::unique_ptr<UiServices> SetUi(std::unique_ptr<UiServices> services);
// The Qt implementations are the shell's (shell/QtUiServices.h).

// The program's title shown by boxes that have no caption of their own.
inline const QString AppTitle = QStringLiteral("Quiverton");

// Message box through the services; in batch mode nothing is shown and the
// default button's answer is returned.
MsgAnswer MsgBox(const QString& text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::OK,
                 const QString& title = QString(), int defaultButton = 1);
// Whether someone can answer a box: not in batch mode, nor in a run with no
// display. A prompt that would be asked again until answered is not asked then.
bool SomeoneToAnswer();

// Input box; nullopt when cancelled (and in batch mode).
std::optional<QString> InputBox(const QString& prompt, const QString& title = QString(),
                                const QString& defaultText = QString());
// An input box whose answer `take` reads or saves: a refusal it raises (a
// value out of its column's domain, a character the site cannot store) is
// shown as an information, and false from it means it said why itself; then
// the box is asked again holding what was typed, so the user can mend it.
// The answer taken; nothing when cancelled or left empty.
// The number of a record typed in an input box: a whole number from 1. None
// when cancelled or left empty; anything else is refused with an
// information naming the field (from the prompt: "Entrez le numéro de
// commande :" → « Numéro de commande ») and asked again as typed.
std::optional<qint32> InputRecordNumber(const QString& prompt, const QString& title);
// The refusal of a typed value, as every typed-value check says it:
// La valeur « typed » est refusée : « field » accepte <accepts>.
QString TypedRefusalText(const QString& field, const QString& accepts, const QString& typed);
std::optional<QString> InputBoxUntilTaken(const QString& prompt, const QString& title, const QString& defaultText,
                                          const std::function<bool(const QString&)>& take);

// Our own modal windows (entry dialog, input boxes) are shown through this, so
// that tests can fill and click the real window instead of a modal loop.
int ShowModal(QDialog& dialog);

// The answer a box gives for its n-th button (1..3).
MsgAnswer AnswerOfButton(MsgButtons buttons, int position);

}  // namespace KorvaneFunctions

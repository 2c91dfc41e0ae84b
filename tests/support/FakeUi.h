#pragma once
// Scripted UI services: records every box shown and answers from a queue.
#include "base/UiServices.h"

#include <QList>
#include <deque>
#include <functional>

class QDialog;

namespace qvtest {

struct ShownBox {
    QString text;
    KorvaneFunctions::MsgIcon icon;
    KorvaneFunctions::MsgButtons buttons;
    QString title;
};

class FakeUi : public KorvaneFunctions::UiServices {
public:
    // Answers given to the next boxes, in order; when empty a box answers with its default button.
    std::deque<KorvaneFunctions::MsgAnswer> answers;
    // Answers of the next input boxes; nullopt = cancel. When empty, cancel.
    std::deque<std::optional<QString>> inputs;
    std::deque<QString> openFiles, saveFiles, folders;
    // Scripts for the next modal windows, in order. Each runs on the real
    // window, shown non-modally, and may fill its controls and click its
    // buttons. A window still open after its script, or shown with no script
    // left, is closed as the user would close it (title-bar close).
    std::deque<std::function<void(QDialog&)>> dialogs;

    QList<ShownBox> boxes;
    QStringList prompts;
    QStringList inputTitles;  // titles of the input boxes, beside prompts
    QStringList inputDefaults;  // the text each input box held when it opened
    QList<KorvaneFunctions::FileDialogRequest> fileRequests;
    QStringList dialogTitles;  // window titles of the modal windows shown
    int beeps = 0;
    QList<std::pair<int, int>> tones;

    KorvaneFunctions::MsgAnswer messageBox(const KorvaneFunctions::MsgBoxRequest& r) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& def) override;
    QString openFileName(const KorvaneFunctions::FileDialogRequest& r) override;
    QString saveFileName(const KorvaneFunctions::FileDialogRequest& r) override;
    QString folderName(const QString& title, const QString& start) override;
    void beep() override { ++beeps; }
    void tone(int hz, int ms) override { tones.append({hz, ms}); }
    int showModal(QDialog& dialog) override;
};

// Installs a FakeUi for the scope of a test and gives it back.
class ScopedFakeUi {
public:
    ScopedFakeUi();
    ~ScopedFakeUi();
    FakeUi* operator->() { return m_ui; }
    FakeUi& operator*() { return *m_ui; }

private:
    FakeUi* m_ui;
    std::unique_ptr<KorvaneFunctions::UiServices> m_previous;
};

}  // namespace qvtest

// Qt's own standard dialogs and menus, as the program opens them: every text a
// user meets there is French (Qt's French translations, or our own texts).
#include "shell/QtUiServices.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Words of Qt's untranslated texts in these dialogs and menus.
const QRegularExpression kEnglish(
    QStringLiteral("\\b(Cancel|Open|Save|Choose|Look in|File name|Files of type|Directory|Folder|Back|Forward|Parent|"
                   "Create|New|List View|Detail View|Name|Size|Date Modified|Yes|No|Abort|Retry|Ignore|Restore|Move|"
                   "Minimize|Maximize|Stay on Top|Close|Undo|Redo|Cut|Copy|Paste|Delete|Select All)\\b"));

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

// Every text shown by a window: buttons and their tips, labels, list entries, column headers.
QStringList textsOf(QWidget* window) {
    QStringList out{window->windowTitle()};
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window)) continue;
        out << plain(b->text()) << b->toolTip();
    }
    for (auto* l : window->findChildren<QLabel*>())
        if (l->isVisibleTo(window)) out << plain(l->text());
    for (auto* c : window->findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    for (auto* v : window->findChildren<QAbstractItemView*>()) {
        if (!v->model() || !v->isVisibleTo(window)) continue;
        for (int i = 0; i < v->model()->columnCount(); ++i) out << v->model()->headerData(i, Qt::Horizontal).toString();
    }
    return out;
}

QStringList englishIn(const QStringList& texts) {
    QStringList found;
    for (const QString& t : texts)
        if (t.contains(kEnglish)) found << t;
    return found;
}

// Runs one of the services' blocking calls; the dialog it opens is read and
// then cancelled as a user would.
QStringList shownBy(const std::function<void()>& call) {
    QStringList texts;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        texts = textsOf(dialog);
        dialog->reject();
    });
    poll.start();
    call();
    return texts;
}

class StandardDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(KorvaneMain::InstallQtTranslations()) << "Qt's French translations are not installed"; }
    std::unique_ptr<KorvaneFunctions::UiServices> qt = KorvaneMain::MakeQtUiServices();
    QTemporaryDir folder;
};

TEST_F(StandardDialogsTest, DialogsSpeakFrench) {
    const KorvaneFunctions::FileDialogRequest files{"Fichier de formules", folder.path(), QString(), "Tous les fichiers (*)"};
    const struct {
        const char* what;
        std::function<void()> call;
    } dialogs[] = {
        {"input box", [&] { qt->inputBox("Nom de la matière première :", "Ajout", "Orge"); }},
        {"message box", [&] { qt->messageBox({"Enregistrer ?", KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNoCancel, 1, "Quitter"}); }},
        {"message box", [&] { qt->messageBox({"Réessayer ?", KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::AbortRetryIgnore, 2, ""}); }},
        {"open file", [&] { qt->openFileName(files); }},
        {"save file", [&] { qt->saveFileName(files); }},
        {"folder", [&] { qt->folderName("Dossier de sauvegarde", folder.path()); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        const QStringList texts = shownBy(d.call);
        ASSERT_FALSE(texts.isEmpty()) << "no dialog shown";
        EXPECT_EQ(englishIn(texts), QStringList()) << texts.join(" | ").toStdString();
    }
    EXPECT_TRUE(shownBy(dialogs[0].call).contains("Annuler"));
}

// The workspace frames' window menu and the fields' context menu.
TEST_F(StandardDialogsTest, MenusSpeakFrench) {
    QMdiArea area;
    QMdiSubWindow* frame = area.addSubWindow(new QWidget);
    area.show();
    QStringList texts;
    for (QAction* a : frame->systemMenu()->actions()) texts << plain(a->text());
    QLineEdit field;
    field.setText("Orge");
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    for (QAction* a : menu->actions()) texts << plain(a->text());
    texts.removeAll(QString());
    ASSERT_GE(texts.size(), 10);
    EXPECT_EQ(englishIn(texts), QStringList()) << texts.join(" | ").toStdString();
}

// A run with no display answers alone, as batch mode does: each box with its
// default button, every dialog and modal window cancelled, nothing shown.
TEST(UnattendedUi, AnswersWithoutShowingAnything) {
    const std::unique_ptr<KorvaneFunctions::UiServices> alone = KorvaneMain::MakeUnattendedUiServices();
    EXPECT_EQ(alone->messageBox({"Enregistrer ?", KorvaneFunctions::MsgIcon::Question, KorvaneFunctions::MsgButtons::YesNoCancel, 2, ""}),
              KorvaneFunctions::MsgAnswer::No);
    EXPECT_EQ(alone->messageBox({"Erreur", KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK, 1, ""}), KorvaneFunctions::MsgAnswer::OK);
    EXPECT_EQ(alone->inputBox("Nom :", "Ajout", "Orge"), std::nullopt);
    EXPECT_EQ(alone->openFileName({"Fichier", QString(), QString(), QString()}), "");
    EXPECT_EQ(alone->saveFileName({"Fichier", QString(), QString(), QString()}), "");
    EXPECT_EQ(alone->folderName("Dossier", QString()), "");
    QDialog window;
    EXPECT_EQ(alone->showModal(window), QDialog::Rejected);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace

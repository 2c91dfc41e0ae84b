// Qt's own standard dialogs and menus, as the program opens them: every text a
// user meets there is French (Qt's French translations, or our own texts).
#include "base/AppState.h"
#include "shell/QtUiServices.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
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

// Runs a folder dialog of the services and hands it to `read` until it says it
// has read it (its list fills in the background), then cancels it.
void readFolderDialog(KorvaneFunctions::UiServices& ui, const QString& start, const std::function<bool(QFileDialog*)>& read) {
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (!read(dialog) && waited.elapsed() < 5000) return;
        poll.stop();
        dialog->reject();
    });
    poll.start();
    ui.folderName("Choisissez un dossier", start);
}

// The folder dialog opens on the folder asked for, its nearest existing
// parent, or the data folder (it opened on the program's folder); its list
// names folders and writes dates in French (it showed "Folder" and "Dec"),
// with no column or header cut.
TEST_F(StandardDialogsTest, FolderDialogStartsInTheDataFolderInFrench) {
    const QString dataBefore = KorvaneFunctions::DataPath;
    const QLocale localeBefore;
    const auto restore = qScopeGuard([&] {
        KorvaneFunctions::DataPath = dataBefore;
        QLocale::setDefault(localeBefore);
    });
    ASSERT_TRUE(KorvaneMain::SpeakFrench());
    const QString data = folder.path() + "/data";
    ASSERT_TRUE(QDir().mkpath(data + "/Base"));
    KorvaneFunctions::DataPath = data + "/";
    const struct {
        QString asked, opened;
    } starts[] = {
        {"", data},
        {data + "/Base", data + "/Base"},
        {data + "/Base/absent/encore", data + "/Base"},
        {"Base", data},  // relative: to the program's folder
    };
    for (const auto& c : starts) {
        QString opened;
        readFolderDialog(*qt, c.asked, [&](QFileDialog* d) {
            opened = d->directory().absolutePath();
            return true;
        });
        EXPECT_EQ(opened, QDir(c.opened).absolutePath()) << c.asked.toStdString();
    }

    QString type, date;
    QStringList cut;
    readFolderDialog(*qt, data, [&](QFileDialog* d) {
        auto* list = d->findChild<QTreeView*>("treeView");
        if (!list || !list->isVisible()) return false;
        const QAbstractItemModel* model = list->model();
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r) {
            if (model->index(r, 0, root).data().toString() != "Base") continue;
            type = model->index(r, 2, root).data().toString();
            date = model->index(r, 3, root).data().toString();
            QHeaderView* header = list->header();
            const QString texts[] = {model->index(r, 0, root).data().toString(), QString(), type, date};
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c)) continue;
                if (header->sectionSize(c) < header->sectionSizeHint(c) ||
                    header->sectionSize(c) < list->fontMetrics().horizontalAdvance(texts[c]) + 8)
                    cut << model->headerData(c, Qt::Horizontal).toString();
            }
            return true;
        }
        return false;
    });
    EXPECT_EQ(type, "Dossier");
    EXPECT_EQ(date, QLocale().toString(QFileInfo(data + "/Base").lastModified(), QLocale::ShortFormat));
    EXPECT_EQ(englishIn({type, date}), QStringList());
    EXPECT_FALSE(date.contains(QRegularExpression("[A-Za-z]"))) << date.toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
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

// A workstation on a 1366x768 screen (the tests' screen): the main window
// with a task bar and its own title bar takes what is left, and every window
// a command word opens keeps its buttons in reach; a size saved on a larger
// screen is not given back beyond the room a window has.
#include "DbFixture.h"
#include "RegisteredWindows.h"
#include "HttpFake.h"
#include "app/Wiring.h"
#include "base/AppState.h"
#include "base/SettingsStore.h"
#include "base/Status.h"
#include "base/UiServices.h"
#include "data/SiteSettings.h"
#include "maintenance/FrmKorvaneBackup.h"
#include "maintenance/FrmKorvaneUpdate.h"
#include "orders/CommandeLigneFrame.h"
#include "orders/FrmCommande.h"
#include "rawmaterials/FrmMP.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/QtUiServices.h"
#include "shell/StatusBar.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// What a desktop takes from the screen: its task bar and the main window's title bar.
constexpr int kTaskBar = 40;
constexpr int kTitleBar = 30;

// What keeps a label from being read: cut by its parents, or smaller than its text.
QStringList unreadable(const QLabel* label) {
    QStringList faults;
    if (!label->isVisible()) return faults;
    if (label->visibleRegion().boundingRect().size() != label->size()) faults << "label cut by its window";
    if (label->wordWrap()) {
        if (label->height() < label->heightForWidth(label->width())) faults << "wrapped label lower than its text";
        // A word longer than the line is cut, not wrapped.
        const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 100000),
                                                             Qt::TextWordWrap, label->text());
        if (text.width() > label->contentsRect().width()) faults << "a word wider than its label";
    } else if (label->width() < label->sizeHint().width()) {
        faults << "label narrower than its line";
    }
    return faults;
}

// Reads every message box as it shows on the screen, then clicks the button
// named next (its default one when none is named). The real boxes of the
// program are shown: the test's scripted answers are replaced meanwhile.
class BoxReader : public QObject {
public:
    struct Seen {
        QString text;
        QStringList faults;
    };
    BoxReader() : m_before(KorvaneFunctions::SetUi(KorvaneMain::MakeQtUiServices())) { qApp->installEventFilter(this); }
    ~BoxReader() override { KorvaneFunctions::SetUi(std::move(m_before)); }

    QStringList answers;
    QList<Seen> seen;
    // Other windows open meanwhile whose labels are read with each box.
    QList<QPointer<QWidget>> alsoRead;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) QTimer::singleShot(0, box, [this, box] { read(box); });
        return false;
    }

private:
    void read(QMessageBox* box) {
        Seen s{box->text(), {}};
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (!screen.contains(box->frameGeometry()))
            s.faults << QStringLiteral("box out of the screen: %1x%2").arg(box->width()).arg(box->height());
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (!b->isVisible()) continue;
            const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
            if (!screen.contains(at) || b->visibleRegion().boundingRect().size() != b->size()) s.faults << "button out of reach: " + b->text();
        }
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) s.faults << "no text";
        else s.faults << unreadable(label);
        for (const QPointer<QWidget>& w : std::as_const(alsoRead))
            if (w && w->isVisible())
                for (QLabel* l : w->findChildren<QLabel*>())
                    for (const QString& f : unreadable(l)) s.faults << w->objectName() + " " + l->objectName() + ": " + f;
        seen << s;
        const QString wanted = answers.isEmpty() ? QString() : answers.takeFirst();
        QAbstractButton* answer = box->defaultButton();
        for (QAbstractButton* b : box->buttons())
            if (!wanted.isEmpty() && b->text().remove(QLatin1Char('&')) == wanted) answer = b;
        answer->click();
    }

    std::unique_ptr<KorvaneFunctions::UiServices> m_before;
};

class SmallScreenTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        App::app::Wire();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The tests' screen, or the taller one they run again on (QV_TEST_SCREEN).
        ASSERT_TRUE(screen.size() == QSize(1366, 768) || screen.size() == QSize(1280, 1024)) << screen.width() << "x" << screen.height();
        main = new FrmKorvaneMain;
        main->showNormal();
        main->setGeometry(screen.adjusted(0, kTitleBar, 0, -kTaskBar));
        main->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete main.data();
        QApplication::processEvents();
        DbTest::TearDown();
    }

    // Where a button can be brought into sight: inside the workspace once it
    // is scrolled as far as it goes, inside the screen for a window of its own,
    // or anywhere in a scroll area of the window's.
    static bool inReach(QWidget* window, QAbstractButton* button) {
        for (QWidget* p = button->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QScrollArea*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr)) return true;
        const QRect rect(button->mapTo(window->window(), QPoint(0, 0)), button->size());
        if (window->isWindow())
            return QGuiApplication::primaryScreen()->availableGeometry().contains(rect.translated(window->geometry().topLeft()));
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        // Not cut by its own frame,
        if (!sub->contentsRect().contains(QRect(button->mapTo(sub, QPoint(0, 0)), button->size()))) return false;
        // and in the workspace's scrolled extent.
        QMdiArea* area = sub->mdiArea();
        const QRect inArea(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        const QScrollBar* h = area->horizontalScrollBar();
        const QScrollBar* v = area->verticalScrollBar();
        const QRect reachable(-h->value(), -v->value(), area->viewport()->width() + h->maximum(),
                              area->viewport()->height() + v->maximum());
        return reachable.contains(inArea);
    }

    // A comment longer than the panel shows at once (a client's summary).
    static QString longComment() {
        QStringList lines;
        for (int i = 1; i <= 8; ++i) lines << QStringLiteral("Consignes livraison %1 : appeler avant de livrer, silo du fond.").arg(i);
        return lines.join("\r\n");
    }

    // With the comment panel open, the workspace window keeps its place and
    // size, and the panel covers none of it; its text is in a readable strip.
    void expectAboveCommentPanel(QWidget* window) {
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        if (!sub) return;
        QMdiArea* area = main->mdiArea();
        const QRect before = sub->geometry();
        const int scroll = area->verticalScrollBar()->maximum();
        for (const QString& text : {longComment(), QString("Client à jour : aucun compte ouvert.")}) {
            main->ShowComment(text);
            QApplication::processEvents();
            ASSERT_TRUE(main->PctCommentaire->isVisible());
            EXPECT_EQ(sub->geometry(), before);
            EXPECT_EQ(area->verticalScrollBar()->maximum(), scroll);
            const QRect panel(area->viewport()->mapFromGlobal(main->PctCommentaire->mapToGlobal(QPoint(0, 0))), main->PctCommentaire->size());
            EXPECT_FALSE(panel.intersects(sub->geometry())) << "the panel covers the window: panel " << panel.x() << "," << panel.y() << " "
                                                            << panel.width() << "x" << panel.height() << ", window to " << sub->geometry().right()
                                                            << "," << sub->geometry().bottom();
            EXPECT_TRUE(area->viewport()->rect().contains(panel));
            // (The widest window, the formula list, leaves 146 pixels beside it on the small screen.)
            EXPECT_GE(main->LblCommentaire->width(), 80) << "a strip too narrow to read";
            EXPECT_GE(main->ScrCommentaire->viewport()->height(), main->LblCommentaire->fontMetrics().lineSpacing());
        }
        // Moved over where the panel is, the window pushes it aside.
        if (sub->height() < area->viewport()->height() - 80) {
            sub->move(sub->x(), area->viewport()->height() - sub->height());
            QApplication::processEvents();
            const QRect panel(area->viewport()->mapFromGlobal(main->PctCommentaire->mapToGlobal(QPoint(0, 0))), main->PctCommentaire->size());
            EXPECT_FALSE(panel.intersects(sub->geometry())) << "after the window moved";
            sub->move(before.topLeft());
        }
        main->BtnCommentaire->click();
        QApplication::processEvents();
        EXPECT_EQ(sub->geometry(), before);
    }

    QPointer<FrmKorvaneMain> main;
};

// Every registered window, opened as its command opens it: its buttons in
// reach, and its frame no larger than the workspace unless its controls need
// more (then the workspace scrolls to them), and never smaller than they need;
// no column of its lists narrower than its header's text.
TEST_P(SmallScreenTest, EveryWindowKeepsItsButtonsInReach) {
    const QSize room = main->mdiArea()->contentsRect().size();
    qvtest::ForEachRegisteredWindow([&](const QString&, QPointer<QWidget>& window) {
        // (Controls at fixed places follow the window's size: what they need is not known from them.)
        if (!window->isWindow() && window->layout()) {
            const QSize outer = KorvaneMain::OuterSize(*window);
            const QSize least = KorvaneMain::LeastSize(*window) + (outer - window->size());
            EXPECT_LE(outer.width(), std::max(room.width(), least.width()));
            EXPECT_LE(outer.height(), std::max(room.height(), least.height()));
            // And its controls need no more than the workspace (it was taller than it).
            EXPECT_LE(least.height(), room.height());
            EXPECT_LE(least.width(), room.width());
            // Nor smaller than its controls need: they would overlap.
            EXPECT_GE(outer.width(), least.width());
            EXPECT_GE(outer.height(), least.height());
        }
        // No list's column header cut.
        QList<QHeaderView*> headers;
        for (QTreeView* list : window->findChildren<QTreeView*>()) headers << list->header();
        for (QTableView* list : window->findChildren<QTableView*>()) headers << list->horizontalHeader();
        for (QHeaderView* header : headers) {
            if (!header->isVisibleTo(window)) continue;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c) && header->sectionSize(c) > 0) {
                    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                        << header->parentWidget()->objectName().toStdString() << " column "
                        << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
                }
        }
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(window) && qobject_cast<QPushButton*>(button)) {
                EXPECT_TRUE(inReach(window, button)) << button->objectName().toStdString();
            }
        // No caption cut: a button's or a box's text is whole.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
            const QString text = QString(button->text()).remove(QLatin1Char('&'));
            int needed = 0;
            if (qobject_cast<QPushButton*>(button))
                needed = button->fontMetrics().horizontalAdvance(text) + 8 + (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
            else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
                needed = button->sizeHint().width();
            EXPECT_GE(button->width(), needed) << "caption cut: " << button->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        }
        if (!window->isWindow()) expectAboveCommentPanel(window);
        QWidget* frame = KorvaneMain::FormFrame(window);
        const bool own = frame == window.data();
        delete window.data();
        if (!own) delete frame;
        QApplication::processEvents();
    });
}

// The order window fits the workspace also with its line's editor shown
// (it was 10 to 20 pixels taller than it without).
TEST_P(SmallScreenTest, OrderWindowFitsTheWorkspaceWithItsLine) {
    QPointer<QWidget> window = KorvaneMain::CommandRegistry::newForm("FrmCommande");
    KorvaneMain::ShowForm(window);
    QApplication::processEvents();
    ASSERT_TRUE(window);
    auto* order = qobject_cast<FrmCommande*>(window.data());
    ASSERT_NE(order, nullptr);
    const QSize room = main->mdiArea()->contentsRect().size();
    for (bool line : {false, true}) {
        order->Resize(line);
        QApplication::processEvents();
        const QSize decoration = KorvaneMain::OuterSize(*order) - order->size();
        const QSize least = KorvaneMain::LeastSize(*order) + decoration;
        EXPECT_LE(least.height(), room.height()) << "line shown: " << line;
        EXPECT_LE(least.width(), room.width()) << "line shown: " << line;
    }
    // The line's composition shows a raw material's whole name ("Tourteau de s…").
    QTreeWidget* compo = order->Ligne()->LstCompo;
    compo->setVisible(true);
    auto* item = new QTreeWidgetItem(compo, {"Tourteau de soja 48", "25", "6 250"});
    QApplication::processEvents();
    EXPECT_GE(compo->columnWidth(0), compo->fontMetrics().horizontalAdvance(item->text(0)) + 8) << compo->columnWidth(0);
    QWidget* frame = KorvaneMain::FormFrame(window);
    delete window.data();
    if (frame != window.data()) delete frame;
}

// A size saved on a larger screen comes back no larger than the workspace.
TEST_P(SmallScreenTest, StoredSizeIsCutToTheWorkspace) {
    KorvaneFunctions::SaveSetting("MP", "Width", QString::number(1600 * KorvaneMain::TwipsPerPixel));
    KorvaneFunctions::SaveSetting("MP", "Height", QString::number(1000 * KorvaneMain::TwipsPerPixel));
    QPointer<QWidget> card = KorvaneMain::CommandRegistry::newForm("FrmMP");
    KorvaneMain::ShowForm(card);
    QApplication::processEvents();
    ASSERT_TRUE(card);
    QWidget* frame = KorvaneMain::FormFrame(card);
    const QRect view = main->mdiArea()->contentsRect();
    EXPECT_LE(frame->width(), view.width());
    EXPECT_LE(frame->height(), view.height());
    EXPECT_EQ(main->mdiArea()->verticalScrollBar()->maximum(), 0);
    delete card.data();
    delete frame;
}

// A dialog whose controls need more than the screen scrolls inside a frame
// that fits, its OK button among the controls.
TEST_P(SmallScreenTest, DialogTallerThanTheScreenScrolls) {
    QDialog dialog(main);
    auto* layout = new QVBoxLayout(&dialog);
    auto* tall = new QWidget(&dialog);
    tall->setMinimumSize(500, 1000);
    layout->addWidget(tall);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("BtnOK");
    layout->addWidget(ok);
    dialog.show();
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << dialog.frameGeometry().height();
    EXPECT_EQ(dialog.findChild<QPushButton*>("BtnOK"), ok);
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->widget()->isAncestorOf(ok));
    EXPECT_TRUE(ok->isVisibleTo(&dialog));
    // A dialog that fits is left as designed.
    QDialog small(main);
    auto* smallLayout = new QVBoxLayout(&small);
    smallLayout->addWidget(new QPushButton("OK", &small));
    small.show();
    QApplication::processEvents();
    EXPECT_EQ(small.findChild<QScrollArea*>(), nullptr);
}

// Every box of the backup and of the restore, as the user meets them: its
// text wrapped and whole, its buttons on the screen (they were squeezed into
// a scrolled frame of 122x68 pixels), the backup window's path whole too.
TEST_P(SmallScreenTest, BackupAndRestoreBoxesAreReadable) {
    qvtest::HttpFake http;
    http.setHandler([&](const qvtest::HttpFakeRequest& r) -> qvtest::HttpFakeResponse {
        if (QString::fromLatin1(r.target).startsWith("/restore/?"))
            return {200, "1|B|20191003142530|29031|base|" + http.url("files/b.zip").toLatin1() + "|x\r\n"
                         "2|S|20191003142530|29031|param|" + http.url("files/s.zip").toLatin1() + "|x\r\n"
                         "3|P|20191003142530|29031|impr|" + http.url("files/p.zip").toLatin1() + "|x\r\n"};
        return {404, "Not Found"};
    });
    KorvaneData::SetBaseOption("WSBaseURL", http.url());
    BoxReader reader;

    // The restore: the missing folder, the two confirmations of a database
    // (the second one is the decision to replace it), settings and templates.
    QPointer<FrmKorvaneUpdate> w = new FrmKorvaneUpdate;
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->LstRestore->topLevelItemCount(), 3);
    const auto restore = [&](int row) {
        w->LstRestore->setCurrentItem(w->LstRestore->topLevelItem(row));
        w->LstRestore_DblClick();
    };
    if (w->ChkDatabase->isChecked()) w->ChkDatabase->click();
    restore(0);
    w->ChkDatabase->click();
    w->TxtDatabase->setText(env.root() + "base");
    reader.answers = {"Oui", "Annuler"};
    restore(0);
    reader.answers = {"Non"};
    restore(1);
    reader.answers = {"Non"};
    restore(2);
    delete w.data();

    // The backup: the data left out (its warning names where to tick it),
    // nothing to back up, a server out of reach; its window's path is long.
    const QString deep = env.root() + QString("dossier de sauvegarde des données du moulin/").repeated(4);
    KorvaneFunctions::DataPath = deep;
    QDir().mkpath(deep + "Settings");
    KorvaneFunctions::SaveSetting("Backup", "FTPPort", "1");
    const struct {
        QString kinds, server;
    } backups[] = {{"S", ""}, {"S", "127.0.0.1"}, {"", ""}};
    for (const auto& b : backups) {
        for (const char* key : {"Database", "Settings", "Printer", "Log"}) KorvaneFunctions::SaveSetting("Backup", key, "0");
        KorvaneFunctions::SaveSetting("Backup", "FTPServer", b.server);
        FrmKorvaneBackup window;
        reader.alsoRead = {&window};
        window.StartBackup("essai", b.kinds, QString());
    }
    reader.alsoRead.clear();

    QStringList texts;
    for (const BoxReader::Seen& s : std::as_const(reader.seen)) {
        texts << s.text.left(30);
        EXPECT_TRUE(s.faults.isEmpty()) << s.text.toStdString() << ": " << s.faults.join(" | ").toStdString();
    }
    const QStringList expected = {
        "Le chemin de la base de donnée", "Voulez-vous restaurer la base ", "Vous avez choisi de restaurer ",
        "Voulez-vous restaurer les para", "Voulez-vous restaurer les fich", "Les données du logiciel n'ont ",
        "Connexion au serveur impossibl", "Les données du logiciel n'ont ", "Aucune donnée à sauvegarder.",
    };
    EXPECT_EQ(texts.join(" | ").toStdString(), expected.join(" | ").toStdString());
}

// A sentence wider than any screen, a path without a space, many lines:
// the box wraps them and keeps its buttons on the screen.
TEST_P(SmallScreenTest, LongTextInAnyBoxIsReadable) {
    BoxReader reader;
    const QString texts[] = {
        QString("Le bon de livraison n'a pas pu être enregistré parce que le client n'a plus d'adresse de livraison. ").repeated(6),
        "/srv/" + QString("dossier_partage_du_moulin_").repeated(30) + "/base.sqlite",
        QString("Ligne de la liste\n").repeated(25),
    };
    for (const QString& text : texts) {
        reader.answers = {"Annuler"};
        KorvaneFunctions::MsgBox(text, KorvaneFunctions::MsgIcon::Exclamation, KorvaneFunctions::MsgButtons::OKCancel);
    }
    ASSERT_EQ(reader.seen.size(), 3);
    for (const BoxReader::Seen& s : std::as_const(reader.seen))
        EXPECT_TRUE(s.faults.isEmpty()) << s.text.left(60).toStdString() << ": " << s.faults.join(" | ").toStdString();
}

// A message the status bar would cut does not open the comment panel over
// the windows: it is whole in the bar's tool tip, and a click on it shows it
// wrapped in the panel until the user closes it; a short one is neither.
TEST_P(SmallScreenTest, CutStatusMessageOpensThePanelOnlyWhenAsked) {
    QWidget* panel = main->PctCommentaire;
    KorvaneMain::StatusPanels* bar = KorvaneMain::MainStatusBar();
    ASSERT_NE(bar, nullptr);
    const QPoint onMain = bar->panelRect("MAIN").center();
    KorvaneFunctions::StatusText("Enregistrement pour facturation effectué", KorvaneFunctions::IconOK, 5000);
    QApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(KorvaneMain::CutStatusText(onMain), QString());

    // The summary of a backup names its folder and its files.
    const QString cut = "Sauvegarde enregistrée dans /srv/moulin/donnees/Backup : base.zip, parametres.zip, impressions.zip ; "
                        "sauvegarde distante non configurée (Options de la fenêtre Maintenance)";
    KorvaneFunctions::StatusText(cut, KorvaneFunctions::IconOK, 0);
    QApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(KorvaneMain::CutStatusText(onMain), cut);
    // Not on another panel.
    EXPECT_EQ(KorvaneMain::CutStatusText(bar->panelRect("CLOCK").center()), QString());

    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(onMain), QPointF(main->PctStatus->mapToGlobal(onMain)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(main->PctStatus, &click);
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(main->LblCommentaire->text(), cut);
    EXPECT_TRUE(unreadable(main->LblCommentaire).isEmpty()) << unreadable(main->LblCommentaire).join(" | ").toStdString();
    // It stays until closed: no delay runs.
    EXPECT_FALSE(main->TmrCommentaire->isActive());
    main->BtnCommentaire->click();
    EXPECT_FALSE(panel->isVisible());
}

// The panel takes no room from the workspace; across an empty workspace it
// is as high as its text up to a few lines, a longer text scrolls inside it.
TEST_P(SmallScreenTest, CommentPanelHeightIsBounded) {
    QMdiArea* area = main->mdiArea();
    const QSize room = area->viewport()->size();
    main->ShowComment("Client à jour.");
    QApplication::processEvents();
    const int oneLine = main->PctCommentaire->height();
    EXPECT_EQ(area->viewport()->size(), room);
    main->ShowComment(longComment());
    QApplication::processEvents();
    EXPECT_EQ(area->viewport()->size(), room);
    const int line = main->LblCommentaire->fontMetrics().lineSpacing();
    EXPECT_LE(main->PctCommentaire->height(), oneLine + (KorvaneMain::CommentMaxLines - 1) * line + 4) << main->PctCommentaire->height();
    EXPECT_GT(main->PctCommentaire->height(), oneLine);
    EXPECT_TRUE(main->ScrCommentaire->verticalScrollBar()->isVisible());
    EXPECT_GE(main->ScrCommentaire->verticalScrollBar()->maximum(), 1);
    main->ShowComment(QString());
    QApplication::processEvents();
    EXPECT_FALSE(main->PctCommentaire->isVisible());
}

// A window opened by its command word comes to the front, also from behind
// a window of its own that the user was in, and when it was already open.
TEST_P(SmallScreenTest, CommandWindowComesToTheFront) {
    QWidget inUse(nullptr, Qt::Window);
    inUse.setObjectName("inUse");
    inUse.show();
    QApplication::processEvents();
    const auto front = [&](const char* word, const char* form) {
        inUse.raise();
        inUse.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &inUse);
        KorvaneMain::Exec(word);
        QApplication::processEvents();
        QWidget* window = KorvaneMain::CommandRegistry::loadedForm(form);
        ASSERT_NE(window, nullptr) << form;
        EXPECT_EQ(QApplication::activeWindow(), main.data()) << form;
        QMdiArea* area = main->mdiArea();
        EXPECT_EQ(area->activeSubWindow(), KorvaneMain::FormFrame(window)) << form;
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), KorvaneMain::FormFrame(window)) << form;
    };
    front("mp", "FrmMP");
    front("consomp", "FrmMPConso");
    front("mp", "FrmMP");  // already open, behind the other
    for (const char* form : {"FrmMP", "FrmMPConso"}) {
        QWidget* window = KorvaneMain::CommandRegistry::loadedForm(form);
        QWidget* frame = KorvaneMain::FormFrame(window);
        delete window;
        if (frame != window) delete frame;
    }
    QApplication::processEvents();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Db, SmallScreenTest, ::testing::Values(qvtest::DbKind::SQLite), ::qvtest::DbKindParamName());

/*
 * Exercises the field-error messages and the blinking of a faulty field, on a form of eleven line
 * edits. A message procedure writes to the main window's panel, beeps and, with FlashOnErrorOn
 * set, starts a blink in a numbered element. The tests step the blinks by hand through
 * TmrFlashTick instead of waiting for a timer, and a finished blink leaves LoadedFlashTimers. That
 * list and the flag are global, so a blink left running would shift the indexes the next test
 * expects.
 */
#include "ShellWindowsFixture.h"
#include "shell/FieldValidation.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using qvtest::ShellWindowsTest;

namespace {

class FieldValidationTest : public ShellWindowsTest {
protected:
    FieldValidationTest() {
        form.setObjectName("FrmMP");
        auto* layout = new QVBoxLayout(&form);
        // Ten fields can blink at once, so fields[10] is the one over the limit. The texts are not
        // empty, which lets a test tell a selected field from an untouched one.
        for (int i = 0; i < 11; ++i) {
            auto* f = new QLineEdit(QStringLiteral("valeur %1").arg(i), &form);
            f->setObjectName(QStringLiteral("TxtChamp%1").arg(i));
            layout->addWidget(f);
            fields << f;
        }
        form.show();
        QApplication::processEvents();
    }
    // A destructor's body runs before the members are destroyed, so the blinks end while the form
    // and its fields still exist.
    ~FieldValidationTest() override { finishBlinks(); }

    // Drives every running blink element to its end.
    static void finishBlinks() {
        // Each pass ticks the loaded elements once and a field's blink takes four ticks; the limit
        // of 50 only stops the loop if an element never unloads.
        for (int guard = 0; guard < 50 && !KorvaneMain::LoadedFlashTimers().isEmpty(); ++guard)
            for (int i : KorvaneMain::LoadedFlashTimers()) KorvaneMain::TmrFlashTick(i);
    }
    static QColor base(QWidget* w) { return w->palette().color(w->backgroundRole()); }

    QWidget form;
    QList<QLineEdit*> fields;
};

// The five messages, exact, with their icons; each beeps.
TEST_F(FieldValidationTest, MessagesAndIcons) {
    struct Case {
        void (*proc)(QWidget*, const QString&);
        const char* label;
        const char* message;
        int icon;
    };
    // The label goes into the sentence as given, so the caller supplies the article: "La densité"
    // gives "La densité est invalide.", while Erreur puts a bare name in quotes. ErreurPerso takes
    // the whole message.
    const Case cases[] = {
        {KorvaneMain::Erreur, "Nom", "Le champ 'Nom' n'est pas renseigné.", 6},
        {KorvaneMain::ErreurInvalide, "La densité", "La densité est invalide.", 7},
        {KorvaneMain::ErreurListe, "La liste des dépôts", "La liste des dépôts est vide.", 7},
        {KorvaneMain::ErreurExistePas, "Le client", "Le client n'existe pas.", 6},
        {KorvaneMain::ErreurPerso, "Quantité trop grande !", "Quantité trop grande !", 7},
    };
    auto* main = new FrmKorvaneMain;
    main->show();
    for (const Case& c : cases) {
        const int beeps = ui->beeps;
        c.proc(fields[0], QString::fromUtf8(c.label));
        EXPECT_EQ(panel("MAIN"), QString::fromUtf8(c.message));
        EXPECT_EQ(icon("ICON"), c.icon);
        EXPECT_TRUE(main->TmrStatus->isActive());
        EXPECT_EQ(ui->beeps, beeps + 1);
        // Ends this case's blink, so the next call on fields[0] starts with none running.
        finishBlinks();
    }
}

// The return to "Prêt" keeps the interval of the last timed message.
TEST_F(FieldValidationTest, KeepsTheLastStatusInterval) {
    auto* main = new FrmKorvaneMain;
    KorvaneMain::StatusText("Long", 1, 20000);
    // Erreur sets no interval of its own: it restarts the timer with the 20000 left by StatusText.
    KorvaneMain::Erreur(fields[0], "Nom");
    EXPECT_EQ(main->TmrStatus->interval(), 20000);
    EXPECT_TRUE(main->TmrStatus->isActive());
}

// A blink swaps the field's colours four times, then selects and focuses it.
TEST_F(FieldValidationTest, BlinkSwapsColoursFourTimes) {
    KorvaneMain::FlashOnErrorOn = true;
    const QColor original = base(fields[0]);
    KorvaneMain::FlashField(fields[0]);
    ASSERT_EQ(KorvaneMain::LoadedFlashTimers(), QList<int>({1}));
    EXPECT_EQ(KorvaneMain::FlashFieldAt(1), fields[0]);
    KorvaneMain::TmrFlashTick(1);
    EXPECT_NE(base(fields[0]), original);
    KorvaneMain::TmrFlashTick(1);
    EXPECT_EQ(base(fields[0]), original);
    KorvaneMain::TmrFlashTick(1);
    // Four swaps, an even number, end on the original colours. This last tick also unloads element
    // 1 and clears its field.
    KorvaneMain::TmrFlashTick(1);
    EXPECT_EQ(base(fields[0]), original);
    EXPECT_TRUE(KorvaneMain::LoadedFlashTimers().isEmpty());
    EXPECT_EQ(KorvaneMain::FlashFieldAt(1), nullptr);
    EXPECT_EQ(fields[0]->selectedText(), fields[0]->text());
}

// Eleven errors at once: ten fields blink, the eleventh only beeps.
TEST_F(FieldValidationTest, EleventhBlinkOnlyBeeps) {
    KorvaneMain::FlashOnErrorOn = true;
    const QColor original = base(fields[10]);
    const int beeps = ui->beeps;
    for (QLineEdit* f : fields) KorvaneMain::ErreurInvalide(f, "Le champ");
    EXPECT_EQ(ui->beeps, beeps + 11);
    // The eleventh error loads an element too, hence 11 and not 10, but no tick changes the
    // colours of fields[10] and its text is never selected.
    EXPECT_EQ(KorvaneMain::LoadedFlashTimers().size(), 11);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(KorvaneMain::FlashFieldAt(i), fields[i - 1]) << i;
    for (int i : KorvaneMain::LoadedFlashTimers()) KorvaneMain::TmrFlashTick(i);
    EXPECT_NE(base(fields[9]), base(fields[10]));
    EXPECT_EQ(base(fields[10]), original);
    finishBlinks();
    EXPECT_EQ(fields[10]->selectedText(), "");
    // With every blink over, the next one takes index 1 again.
    KorvaneMain::FlashControl(fields[3]);
    EXPECT_EQ(KorvaneMain::LoadedFlashTimers(), QList<int>({1}));
}

// Blinking off: no timer, the text is selected, the beep sounds.
TEST_F(FieldValidationTest, WithoutBlinkingTheFieldIsSelected) {
    KorvaneMain::FlashOnErrorOn = false;
    const int beeps = ui->beeps;
    KorvaneMain::Erreur(fields[2], "Nom");
    EXPECT_TRUE(KorvaneMain::LoadedFlashTimers().isEmpty());
    EXPECT_EQ(fields[2]->selectedText(), fields[2]->text());
    EXPECT_EQ(ui->beeps, beeps + 1);
    // FlashControl blinks whatever the setting says.
    KorvaneMain::FlashControl(fields[2]);
    EXPECT_EQ(KorvaneMain::LoadedFlashTimers().size(), 1);
    // The flag is global and outlives the test, so it is put back on.
    KorvaneMain::FlashOnErrorOn = true;
}

// A field closed during its blink: the element still ends normally.
TEST_F(FieldValidationTest, FieldClosedDuringItsBlink) {
    KorvaneMain::FlashOnErrorOn = true;
    // Without a parent the field belongs to the test, which can delete it while element 1 still
    // has ticks to run.
    auto* lonely = new QLineEdit("x");
    KorvaneMain::FlashField(lonely);
    delete lonely;
    finishBlinks();
    EXPECT_TRUE(KorvaneMain::LoadedFlashTimers().isEmpty());
}

}  // namespace

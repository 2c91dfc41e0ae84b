// The entry dialog's refusals as the user sees them: the status bar of the
// main window names the first faulty field, one field per click.
#include "ShellWindowsFixture.h"
#include "shell/FieldValidation.h"
#include "shell/Saisie.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class SaisieStatusTest : public qvtest::ShellWindowsTest {
protected:
    ~SaisieStatusTest() override {
        // Flash timers are not owned by the fixture, so any still loaded would run on into the
        // next test. Ticking them by hand finishes them; the limit of 50 rounds keeps a timer that
        // never unloads from hanging the run.
        for (int guard = 0; guard < 50 && !KorvaneMain::LoadedFlashTimers().isEmpty(); ++guard)
            for (int i : KorvaneMain::LoadedFlashTimers()) KorvaneMain::TmrFlashTick(i);
    }
};

}  // namespace

TEST_F(SaisieStatusTest, EachClickReportsTheNextFault) {
    auto* main = new FrmKorvaneMain;
    main->show();
    Saisie d;
    d.Add("Poids", Saisie::Text, QVariant(), 0, "numeric noempty");
    d.Add("Code", Saisie::EditableList, "abc", 0, "mustexist", QStringList{"ABC", "DEF"});
    d.Add("Nom", Saisie::Text, QVariant(), 0, "noempty");
    d.show();
    auto* ok = d.findChild<QPushButton*>("BtnOK");

    // Each step mends the previous fault only, so the next click must reach the next field. "abc"
    // is refused although "ABC" is an item, because the match is case-sensitive. An empty field
    // has its own icon, 6 instead of 7.
    const struct {
        std::function<void()> fix;
        const char* message;
        int icon;
    } steps[] = {
        {[] {}, "Le champ 'Poids' doit être un nombre", 7},
        {[&] { d.Txt(1)->setText("12,5"); }, "Le champ 'Code' est invalide.", 7},
        {[&] { d.Cmb(2)->setEditText("DEF"); }, "Le champ 'Nom' n'est pas renseigné.", 6},
    };
    for (const auto& s : steps) {
        s.fix();
        ok->click();
        EXPECT_EQ(panel("MAIN"), QString::fromUtf8(s.message));
        EXPECT_EQ(icon("ICON"), s.icon);
        EXPECT_FALSE(d.OK());
        EXPECT_TRUE(d.isVisible());
    }
    EXPECT_TRUE(ui->boxes.isEmpty());  // refusals never show a box

    // A single blank is enough for "noempty", so the last fault is gone and the dialog closes.
    d.Txt(3)->setText(" ");
    ok->click();
    EXPECT_TRUE(d.OK());
    EXPECT_FALSE(d.isVisible());
}

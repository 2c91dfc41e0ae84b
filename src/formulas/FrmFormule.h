#pragma once
// "Ajout / modification de formule": the editor of one formula, a new window
// per opening. The pane (FormuleFrame) holds the fields and the composition;
// the window adds "&Modifier...", "&Nouveau", "OK" and "&Fermer".
#include <QPointer>
#include <QWidget>

class FormuleFrame;
class QPushButton;

class FrmFormule : public QWidget {
    Q_OBJECT
public:
    explicit FrmFormule(QWidget* parent = nullptr);
    ~FrmFormule() override;

    FormuleFrame* Pane;
    QPushButton* BtnModifier;
    QPushButton* BtnEffacer;
    QPushButton* BtnOK;
    QPushButton* BtnFermer;

    // The designed size: the workspace frame is made around it.
    QSize sizeHint() const override;

public slots:
    // Loads the formula; a beep and no change when it does not exist.
    void Modif(int idformule);
    void BtnModifier_Click();
    void BtnEffacer_Click();
    void BtnOK_Click();
    void BtnFermer_Click();
    void Form_Activate();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The close box of the window's frame (or of the window itself) asks
    // first; a close asked by the program (the end of the session) does not.
    bool confirmClose();
    bool m_closeConfirmed = false;
    void setDefault(QPushButton* button);
    QPointer<QPushButton> m_default;
    bool m_closingByButton = false;
};

namespace Formulas {
// Registers the formula windows and the formula list print for their command words.
void InstallFormulaWindows();
}  // namespace Formulas

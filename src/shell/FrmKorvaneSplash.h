#pragma once
// The first window of the process: its loading timer connects, loads the
// start-up data, then either runs the automatic backup and ends, or opens the
// main window, upgrades the schema and runs the command-line commands.
#include <QWidget>

class QLabel;
class QTimer;

class FrmKorvaneSplash : public QWidget {
    Q_OBJECT
public:
    explicit FrmKorvaneSplash(QWidget* parent = nullptr);

    QLabel* ImgLogo = nullptr;
    QLabel* LblTitre = nullptr;
    QLabel* LblVersion = nullptr;
    QLabel* LblCopyright = nullptr;
    QLabel* LblChargement = nullptr;
    QLabel* ImgAccess = nullptr;
    QLabel* ImgMySQL = nullptr;
    QLabel* ImgPostgreSQL = nullptr;
    QLabel* ImgKorvane = nullptr;
    QTimer* TmrChargement = nullptr;

public slots:
    void Form_Load();
    void TmrChargement_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stage(const QString& text);
};

namespace KorvaneMain {
// Runs each line of a command script through the command interpreter, then
// ends the process. A missing file leaves the program running with a message,
// or, with no one to read it, fails the run.
void RunScript(const QString& path);
}  // namespace KorvaneMain

#pragma once
// What a clerk typed in a window and has not saved yet: the window asks
// before it closes (its Fermer button, Escape, which presses it, or the title
// bar's close) rather than lose it. Only the user's own typing counts: what
// the program writes into the fields (a record loaded, a field filled from
// another) does not.
//
//   m_work = new KorvaneMain::TypedWork(this);     // in its constructor
//   m_work->Saved();                               // loaded, saved or cleared
//   void FrmX::BtnFermer_Click() { if (m_work->MayClose()) closeWindow(); }
#include <QObject>

class QWidget;

namespace KorvaneMain {

class TypedWork : public QObject {
public:
    explicit TypedWork(QWidget* window);
    // The fields hold the window's record now: nothing typed to lose.
    void Saved() { m_typed = false; }
    // The clerk typed since the record was loaded, saved or cleared.
    bool Holds() const { return m_typed; }
    // True when nothing typed would be lost, or the clerk chose to lose it.
    bool MayClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* field);
    QWidget* m_window;
    QObject* m_frame = nullptr;
    bool m_typed = false;
    bool m_watching = false;
};

}  // namespace KorvaneMain

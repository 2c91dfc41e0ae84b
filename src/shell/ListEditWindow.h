#pragma once
// The shape of the small shared windows that keep one table: a list, and
// buttons to add, modify (also a double click) and delete a row, and to
// close. Each window gives its names, its list's columns and size, and what
// its procedures do; the list takes the window's given list name.
#include "ui_ListEditWindow.h"

#include <QWidget>

#include <functional>

class ListEditWindow : public QWidget, public Ui::ListEditWindow {
    Q_OBJECT
public:
    // What one window of this shape is called and shows.
    struct Shape {
        const char* name;  // the window's given name
        QString title;
        const char* listName;  // the list's given name
        QStringList headers;
        QList<int> widths;
        QSize listSize;  // the window is fitted around it
    };
    // Its procedures; an empty one does nothing.
    struct Procedures {
        std::function<void()> lister, ajouter, modifier, supprimer;
    };

    ListEditWindow(const Shape& shape, QWidget* parent);

    // Fills the list again from the table.
    void Lister();

    // The designed size, which the workspace frame is fitted to.
    QSize sizeHint() const override;

public slots:
    void Form_Load();
    void BtnAjouter_Click();
    void BtnModifier_Click();
    void BtnSupprimer_Click();
    void BtnFermer_Click();

protected:
    // Set by the window before its Form_Load.
    Procedures procedures;

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static void run(const std::function<void()>& procedure);

    QSize m_designSize;
    bool m_sized = false;
};

/*
 * Shows one sortable list with buttons to add, modify, delete and close, and leaves the work on
 * the rows to the function objects in procedures. The constructor fits the window to a Shape and
 * connects the signals; Form_Load then prepares the form and fills the list through Lister. The
 * procedures must be set before Form_Load, because an empty one is skipped silently and the list
 * would stay unfilled.
 */
#include "shell/ListEditWindow.h"

#include "base/ErrorHandler.h"
#include "shell/DeclaredLists.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/ListUtils.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>

using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

ListEditWindow::ListEditWindow(const Shape& shape, QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(shape.name));
    setupUi(this);
    // The window is fitted around the list, with the .ui's margins and button row.
    const QMargins m = layoutWindow->contentsMargins();
    // Needs the layout made by setupUi. A list of 400 by 300 with margins of 9, a spacing of 6 and
    // a button 25 high gives 418 by 349.
    m_designSize = shape.listSize + QSize(m.left() + m.right(), m.top() + layoutWindow->spacing() + BtnFermer->maximumHeight() + m.bottom());
    setWindowTitle(shape.title);
    // The window deletes itself once closed, so it has to be created with new, and a pointer kept
    // to it is invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    LstListe->setObjectName(QString::fromLatin1(shape.listName));
    LstListe->setHeaderLabels(shape.headers);
    for (int i = 0; i < shape.widths.size(); ++i) LstListe->setColumnWidth(i, shape.widths[i]);
    KorvaneMain::FitHeaderTexts(LstListe->header());
    LstListe->header()->setSectionsClickable(true);
    resize(m_designSize);

    connect(BtnAjouter, &QPushButton::clicked, this, &ListEditWindow::BtnAjouter_Click);
    connect(BtnModifier, &QPushButton::clicked, this, &ListEditWindow::BtnModifier_Click);
    connect(BtnSupprimer, &QPushButton::clicked, this, &ListEditWindow::BtnSupprimer_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &ListEditWindow::BtnFermer_Click);
    connect(LstListe, &QTreeWidget::itemDoubleClicked, this, &ListEditWindow::BtnModifier_Click);
    connect(LstListe->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { KorvaneMain::SortListView(LstListe, column); });
}

void ListEditWindow::run(const std::function<void()>& procedure) {
    if (procedure) procedure();
}

void ListEditWindow::Form_Load() {
    // Kept in a variable because constData() points into it and must stay valid during the whole
    // Trap call.
    const QByteArray source = objectName().toLatin1() + ".Form_Load";
    Trap(source.constData(), Report, {}, [&] {
        KorvaneMain::InitForm(this);
        Lister();
    });
}

void ListEditWindow::Lister() { run(procedures.lister); }
void ListEditWindow::BtnAjouter_Click() { run(procedures.ajouter); }
void ListEditWindow::BtnModifier_Click() { run(procedures.modifier); }
void ListEditWindow::BtnSupprimer_Click() { run(procedures.supprimer); }

void ListEditWindow::BtnFermer_Click() {
    // Closing the workspace frame closes the window inside it first.
    KorvaneMain::FormFrame(this)->close();
}

QSize ListEditWindow::sizeHint() const {
    return m_designSize;
}

void ListEditWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing fits the frame; a later hide and show keeps the size the user gave
    // it.
    if (m_sized) return;
    m_sized = true;
    // The workspace frame is made before it knows what it holds.
    if (qobject_cast<QMdiSubWindow*>(parentWidget())) KorvaneMain::FitFrame(*this, sizeHint());
}

void ListEditWindow::keyPressEvent(QKeyEvent* event) {
    // BtnFermer is the window's cancel button.
    if (event->key() == Qt::Key_Escape) return BtnFermer->click();
    QWidget::keyPressEvent(event);
}

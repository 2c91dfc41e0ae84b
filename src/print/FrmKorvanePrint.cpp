/*
 * Shows the sheets of a print job in a modal window and passes the user's choice back to that job.
 * The constructor builds and connects the widgets and ends in Form_Load, which fills the printer
 * list and shows sheet 1; from then on showSheet changes the page number, the canvas and the
 * caption together. Toolbar clicks arrive by key in Toolbar1_ButtonClick and turn the page, export
 * the tables, or go to output, which ends the printing with a page range and unloads the window.
 * The other ways out go through discard first, and m_unloading keeps that to one run.
 */
#include "print/FrmKorvanePrint.h"

#include "print/ClsKorvanePrint.h"
#include "print/DisplayList.h"
#include "print/PrintFiles.h"
#include "print/PrintRenderer.h"
#include "print/Printers.h"
#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "shell/FormRegistry.h"
#include "shell/ListUtils.h"
#include "base/UiServices.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Report;
using KorvaneFunctions::Trap;

namespace {

// A canvas never grows past this, whatever the sheet.
constexpr int kMaxCanvas = 10000;

// The key is at once the action's object name, its place in m_buttons and what
// Toolbar1_ButtonClick compares, so a renamed key has to change in each of them. An empty key
// gives a button without a click handler. The tip and the text are read as UTF-8, the key as
// Latin-1.
struct ButtonDef {
    const char* key;
    const char* tip;
    const char* text;  // shown beside the icon; empty: icon only
    QStyle::StandardPixmap icon;
};

// In toolbar order.
const ButtonDef kButtons[] = {
    {"First", "Première page", "", QStyle::SP_MediaSkipBackward},
    {"Previous", "Page précédente", "", QStyle::SP_MediaSeekBackward},
    {"", "Supprimer cette page", "", QStyle::SP_TrashIcon},
    {"Next", "Page suivante", "", QStyle::SP_MediaSeekForward},
    {"Last", "Dernière page", "", QStyle::SP_MediaSkipForward},
    {"PDFOpen", "Ouvrir en PDF", "PDF", QStyle::SP_FileIcon},
    {"PDFSave", "Enregistrer en PDF", "Enregistrer", QStyle::SP_DialogSaveButton},
    {"PDFMail", "Envoyer PDF par e-mail", "E-mail", QStyle::SP_DirLinkIcon},
    {"Excel", "Exporter tableaux sur Excel", "Excel", QStyle::SP_FileDialogDetailedView},
    {"Print", "Imprimer", "Imprimer", QStyle::SP_DialogApplyButton},
};

// A page number as the job takes it: numeric and within 16 bits.
bool pageNumber(const QString& text, qint16& number) {
    if (!KorvaneFunctions::IsNumeric(text)) return false;
    const double value = KorvaneFunctions::CDbl(text);
    // Checked on the double, before the conversion, since the result has to fit a qint16. 32767.4
    // passes and 32767.5 is refused; on refusal number keeps its old value.
    if (value < -32768.5 || value >= 32767.5) return false;
    number = KorvaneFunctions::CInt(value);
    return true;
}

}  // namespace

// ---- Canvas -------------------------------------------------------------------

FrmKorvanePrintPage::FrmKorvanePrintPage(QWidget* parent) : QWidget(parent) {
    // With this attribute Qt no longer clears the background, so paintEvent has to cover the whole
    // rectangle itself, even without a sheet.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(0, 0);
    setMaximumSize(kMaxCanvas, kMaxCanvas);
}

// At 96 dots per inch an A4 sheet becomes 794 by 1123 pixels (210 / 25.4 * 96 = 793.7, rounded). A
// null sheet leaves the size as it was; only the contents go blank.
void FrmKorvanePrintPage::setSheet(std::shared_ptr<const Print::PrintSheet> sheet) {
    m_sheet = std::move(sheet);
    if (m_sheet) {
        // Real size: the screen's own millimetres.
        const QSizeF px = Print::MillimetreTransform(*this).mapRect(QRectF(QPointF(), m_sheet->size)).size();
        setFixedSize(qMin(kMaxCanvas, qRound(px.width())), qMin(kMaxCanvas, qRound(px.height())));
    }
    update();
}

void FrmKorvanePrintPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_sheet) return;
    painter.setTransform(Print::MillimetreTransform(*this));
    Print::RenderSheet(painter, *m_sheet);
}

// ---- Window -------------------------------------------------------------------

FrmKorvanePrint::FrmKorvanePrint(ClsKorvanePrint& job, QWidget* parent) : QDialog(parent), m_job(job) {
    setObjectName(QStringLiteral("FrmKorvanePrint"));
    setModal(true);
    setSizeGripEnabled(true);

    Toolbar1 = KorvaneMain::Named(new QToolBar(this), "Toolbar1");
    Toolbar1->setIconSize(QSize(20, 20));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const ButtonDef& def : kButtons) {
        auto* action = new QAction(style()->standardIcon(def.icon), QString::fromUtf8(def.text), this);
        action->setObjectName(QString::fromLatin1(def.key));
        action->setToolTip(QString::fromUtf8(def.tip));
        Toolbar1->addAction(action);
        if (!*def.text)
            if (auto* b = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(action)))
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        const QString key = QString::fromLatin1(def.key);
        m_buttons.insert(key, action);
        if (*def.key) connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        if (key == QLatin1String("Last") || key == QLatin1String("PDFMail")) Toolbar1->addSeparator();
    }
    // Sheets, once made, stay.
    m_buttons.value(QString())->setEnabled(false);

    LblFirstPage = KorvaneMain::Named(new QLabel(QStringLiteral("Pages"), this), "LblFirstPage");
    TxtFirstPage = KorvaneMain::Named(new QLineEdit(QStringLiteral("1"), this), "TxtFirstPage");
    LblLastPage = KorvaneMain::Named(new QLabel(QStringLiteral("à"), this), "LblLastPage");
    TxtLastPage = KorvaneMain::Named(new QLineEdit(QStringLiteral("1"), this), "TxtLastPage");
    CmbPrinter = KorvaneMain::Named(new QComboBox(this), "CmbPrinter");
    BtnFermer = KorvaneMain::Named(new QPushButton(QStringLiteral("&Fermer"), this), "BtnFermer");
    BtnFermer->setAutoDefault(false);
    for (QLineEdit* box : {TxtFirstPage, TxtLastPage}) {
        box->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        box->installEventFilter(this);
    }
    CmbPrinter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CmbPrinter->setMinimumContentsLength(16);
    // The range, the printer and Fermer on a row of their own: the toolbar
    // never hides them behind its overflow arrow.
    auto* range = new QWidget(this);
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->setContentsMargins(8, 2, 8, 4);
    for (QWidget* w : std::initializer_list<QWidget*>{LblFirstPage, TxtFirstPage, LblLastPage, TxtLastPage})
        rangeLayout->addWidget(w);
    rangeLayout->addSpacing(12);
    rangeLayout->addWidget(CmbPrinter);
    rangeLayout->addStretch(1);
    rangeLayout->addWidget(BtnFermer);

    // Made without a parent: setWidget below hands it to the scroll area, which then owns and
    // deletes it.
    PctPrint = KorvaneMain::Named(new FrmKorvanePrintPage, "PctPrint");
    PctPrintArea = KorvaneMain::Named(new QScrollArea(this), "PctPrintArea");
    PctPrintArea->setBackgroundRole(QPalette::Dark);
    PctPrintArea->setAlignment(Qt::AlignCenter);
    PctPrintArea->setWidget(PctPrint);
    PctPrintArea->horizontalScrollBar()->setObjectName(QStringLiteral("HScroll1"));
    PctPrintArea->verticalScrollBar()->setObjectName(QStringLiteral("VScroll1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Toolbar1);
    layout->addWidget(range);
    layout->addWidget(PctPrintArea, 1);

    connect(CmbPrinter, &QComboBox::currentIndexChanged, this, &FrmKorvanePrint::CmbPrinter_Click);
    connect(BtnFermer, &QPushButton::clicked, this, &FrmKorvanePrint::BtnFermer_Click);
    // When the job adds a sheet while the window is open, only the total in the caption changes;
    // the sheet on view stays.
    connect(&m_job, &ClsKorvanePrint::sheetAdded, this, [this](int) { ChangeCaption(); });
    connect(&m_job, &ClsKorvanePrint::toolbarChanged, this, &FrmKorvanePrint::applyButtonVisibility);

    Form_Load();
}

FrmKorvanePrint::~FrmKorvanePrint() { KorvaneMain::FormRegistry::remove(this); }

void FrmKorvanePrint::Form_Load() {
    Trap("FrmKorvanePrint.Form_Load", Report, {}, [&] {
        KorvaneMain::InitForm(this);
        m_CurrentPage = 1;

        const QStringList printers = Print::SysPrinters().deviceNames();
        {
            // Without the blocker, filling the list would select its first entry, and
            // CmbPrinter_Click would set that printer on the job just because the window opened.
            // The index goes back to -1, so no printer shows as chosen until SelectPrinter or the
            // user picks one.
            const QSignalBlocker quiet(CmbPrinter);
            CmbPrinter->clear();
            CmbPrinter->addItems(printers);
            CmbPrinter->setCurrentIndex(-1);
        }
        const bool pdf = printers.contains(Print::PdfPrinterName);
        m_buttons.value(QStringLiteral("PDFOpen"))->setEnabled(pdf);
        m_buttons.value(QStringLiteral("PDFSave"))->setEnabled(pdf);
        const QString mailer = pdf ? Print::MailProgramPath() : QString();
        QAction* mail = m_buttons.value(QStringLiteral("PDFMail"));
        mail->setEnabled(!mailer.isEmpty());
        mail->setData(mailer);
        // The workbook writer is built in: the export is always there.
        m_buttons.value(QStringLiteral("Excel"))->setEnabled(true);
        applyButtonVisibility();

        // The sheet and the toolbar at their full size when the screen allows.
        QSize want(PctPrint->sizeHint());
        if (const auto first = m_job.sheet(1)) {
            PctPrint->setSheet(first);
            want = PctPrint->size();
        }
        // The sheet gets 40 pixels more in width, and 80 plus the toolbar's height more in height.
        // A sheet of 794 by 1123 with a toolbar 30 high asks for 834 by 1233, if the toolbar is no
        // wider than that; a screen with 1040 free pixels of height then caps it at 988.
        want = QSize(qMax(want.width() + 40, Toolbar1->sizeHint().width()), want.height() + Toolbar1->sizeHint().height() + 80);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            want = want.boundedTo(screen->availableSize() * 0.95);
        resize(want);
        ChangeCaption();
    });
}

// Runs at loading and again on each toolbarChanged signal. It changes visibility only: whether a
// button is enabled was settled in Form_Load, so one shown again here can still be grey.
void FrmKorvanePrint::applyButtonVisibility() {
    const bool print = m_job.printButtonsVisible();
    for (const char* key : {"Print", "PDFOpen", "PDFSave", "PDFMail"}) m_buttons.value(QString::fromLatin1(key))->setVisible(print);
    m_buttons.value(QStringLiteral("Excel"))->setVisible(m_job.excelButtonVisible());
}

void FrmKorvanePrint::FirstPage() {
    Trap("FrmKorvanePrint.FirstPage", Propagate, {}, [&] { showSheet(1); });
}

void FrmKorvanePrint::ChangeCaption() {
    Trap("FrmKorvanePrint.ChangeCaption", Propagate, {}, [&] {
        setWindowTitle(QStringLiteral("Aperçu avant impression - Page %1/%2").arg(m_CurrentPage).arg(m_job.sheetCount()));
    });
}

void FrmKorvanePrint::SelectPrinter(const QString& deviceName) {
    int found = -1;
    for (int i = 0; i < CmbPrinter->count(); ++i)
        if (CmbPrinter->itemText(i) == deviceName) found = i;
    // A real change of index emits currentIndexChanged, so a match also reaches the job through
    // CmbPrinter_Click and SetPrinter. Choosing the entry that is already current does nothing
    // more.
    if (found >= 0) CmbPrinter->setCurrentIndex(found);
}

// The number is clamped, not refused: with 5 sheets, 9 shows sheet 5 and 0 shows sheet 1. With no
// sheets the canvas, the caption and m_CurrentPage stay as they are, and qBound is spared an upper
// limit below its lower one.
void FrmKorvanePrint::showSheet(int number) {
    const int count = m_job.sheetCount();
    if (count < 1) return;
    m_CurrentPage = qBound(1, number, count);
    PctPrint->setSheet(m_job.sheet(m_CurrentPage));
    ChangeCaption();
}

void FrmKorvanePrint::Toolbar1_ButtonClick(const QString& key) {
    Trap("FrmKorvanePrint.Toolbar1_ButtonClick", Report, {key}, [&] {
        if (key == QLatin1String("First")) showSheet(1);
        else if (key == QLatin1String("Previous")) {
            if (m_CurrentPage >= 2) showSheet(m_CurrentPage - 1);
        } else if (key == QLatin1String("Next")) {
            if (m_CurrentPage < m_job.sheetCount()) showSheet(m_CurrentPage + 1);
        } else if (key == QLatin1String("Last")) showSheet(m_job.sheetCount());
        else if (key == QLatin1String("Excel")) m_job.ExportExcel();
        else if (key == QLatin1String("Print") || key.startsWith(QLatin1String("PDF"))) output(key);
    });
}

// Both page boxes are checked before anything changes, so after a bad number the window stays open
// and the job is untouched. Only the numbers themselves are tested here, not their order nor
// whether such pages exist.
void FrmKorvanePrint::output(const QString& key) {
    qint16 first = 0, last = 0;
    if (!pageNumber(TxtFirstPage->text(), first)) {
        KorvaneFunctions::MsgBox(QStringLiteral("Le numéro de la première page est invalide."), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK,
                   QStringLiteral("Impression"));
        return;
    }
    if (!pageNumber(TxtLastPage->text(), last)) {
        KorvaneFunctions::MsgBox(QStringLiteral("Le numéro de la dernière page est invalide."), KorvaneFunctions::MsgIcon::Critical, KorvaneFunctions::MsgButtons::OK,
                   QStringLiteral("Impression"));
        return;
    }
    hide();
    QCoreApplication::processEvents();
    m_job.Device(QStringLiteral("P"));
    // Print matches none of these cases and so keeps the printer last set on the job; the three
    // PDF keys replace it with PdfPrinterName.
    if (key == QLatin1String("PDFMail")) {
        m_job.SetSendByMail(true, m_buttons.value(key)->data().toString());
        m_job.SetPrinter(Print::PdfPrinterName);
    } else if (key == QLatin1String("PDFSave")) {
        m_job.SetSendByMail(false, QString());
        m_job.SetAskSavePath(true);
        m_job.SetPrinter(Print::PdfPrinterName);
    } else if (key == QLatin1String("PDFOpen")) {
        m_job.SetSendByMail(false, QString());
        m_job.SetAskSavePath(false);
        m_job.SetPrinter(Print::PdfPrinterName);
    }
    // A failure of the output is reported by the job; the window goes all the same.
    const auto unloadAfter = qScopeGuard([this] { unload(); });
    // The guard above runs unload whether this call returns or throws, and the flag set there
    // stops a later close from discarding the job.
    m_job.EndPrinting(first, last);
}

void FrmKorvanePrint::CmbPrinter_Click(int index) {
    Trap("FrmKorvanePrint.CmbPrinter_Click", Report, {index}, [&] {
        if (index >= 0) m_job.SetPrinter(CmbPrinter->itemText(index));
    });
}

void FrmKorvanePrint::BtnFermer_Click() {
    discard();
    unload();
}

// The flag is set before the job is called because the ways out overlap: closeEvent calls discard,
// then QDialog::closeEvent calls reject, which calls it again. The second call returns at once, as
// does one made after unload. The job is ended here with an empty device and the range 0 to 0,
// where output passes P and the typed pages.
void FrmKorvanePrint::discard() {
    if (m_unloading) return;
    m_unloading = true;
    Trap("FrmKorvanePrint.Form_QueryUnload", Report, {}, [&] {
        m_job.Device(QString());
        m_job.EndPrinting(0, 0);
    });
}

// Sets the flag itself, since output comes here without passing through discard. Clearing the
// canvas lets go of its share in the sheet. The dialog's result is Accepted on each path through
// here, so it does not tell a print from a cancel.
void FrmKorvanePrint::unload() {
    m_unloading = true;
    PctPrint->setSheet(nullptr);
    done(QDialog::Accepted);
    hide();
}

void FrmKorvanePrint::closeEvent(QCloseEvent* event) {
    discard();
    PctPrint->setSheet(nullptr);
    QDialog::closeEvent(event);
}

void FrmKorvanePrint::reject() {
    discard();
    unload();
}

bool FrmKorvanePrint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == TxtFirstPage || watched == TxtLastPage)) {
        // The box is also the timer's context object, so the delayed selection is dropped if the
        // box is destroyed first.
        auto* box = static_cast<QLineEdit*>(watched);
        // After the click that gave the focus has placed the cursor.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

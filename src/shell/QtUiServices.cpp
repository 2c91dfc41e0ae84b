// The Qt implementation of the UI services: real message boxes, input boxes
// and file dialogs. The seam itself (base/UiServices) needs no widgets.
#include "shell/QtUiServices.h"

#include <QApplication>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include "base/AppState.h"

namespace KorvaneMain {

namespace {

// None leaves the switch and ends at NoIcon, so such a box shows no picture; a value outside the
// enum ends there too.
QMessageBox::Icon qtIcon(KorvaneFunctions::MsgIcon icon) {
    switch (icon) {
    case KorvaneFunctions::MsgIcon::Critical: return QMessageBox::Critical;
    case KorvaneFunctions::MsgIcon::Question: return QMessageBox::Question;
    case KorvaneFunctions::MsgIcon::Exclamation: return QMessageBox::Warning;
    case KorvaneFunctions::MsgIcon::Information: return QMessageBox::Information;
    case KorvaneFunctions::MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// One button of a message box. The text is a UTF-8 literal, so it must go through fromUtf8 or the
// accented letters break; the role lets Qt place the button by the platform's habits.
struct ButtonDef {
    KorvaneFunctions::MsgAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The order of the entries is part of the contract: defaultButton counts them from 1, so 2 with
// YesNoCancel means "&Non". A new button set needs its case here, because messageBox indexes the
// list and counts on at least one entry.
QList<ButtonDef> buttonsOf(KorvaneFunctions::MsgButtons b) {
    switch (b) {
    case KorvaneFunctions::MsgButtons::OK: return {{KorvaneFunctions::MsgAnswer::OK, "OK", QMessageBox::AcceptRole}};
    case KorvaneFunctions::MsgButtons::OKCancel:
        return {{KorvaneFunctions::MsgAnswer::OK, "OK", QMessageBox::AcceptRole}, {KorvaneFunctions::MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    case KorvaneFunctions::MsgButtons::AbortRetryIgnore:
        return {{KorvaneFunctions::MsgAnswer::Abort, "&Abandonner", QMessageBox::RejectRole},
                {KorvaneFunctions::MsgAnswer::Retry, "&Réessayer", QMessageBox::AcceptRole},
                {KorvaneFunctions::MsgAnswer::Ignore, "&Ignorer", QMessageBox::AcceptRole}};
    case KorvaneFunctions::MsgButtons::YesNoCancel:
        return {{KorvaneFunctions::MsgAnswer::Yes, "&Oui", QMessageBox::YesRole},
                {KorvaneFunctions::MsgAnswer::No, "&Non", QMessageBox::NoRole},
                {KorvaneFunctions::MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    case KorvaneFunctions::MsgButtons::YesNo:
        return {{KorvaneFunctions::MsgAnswer::Yes, "&Oui", QMessageBox::YesRole}, {KorvaneFunctions::MsgAnswer::No, "&Non", QMessageBox::NoRole}};
    case KorvaneFunctions::MsgButtons::RetryCancel:
        return {{KorvaneFunctions::MsgAnswer::Retry, "&Réessayer", QMessageBox::AcceptRole},
                {KorvaneFunctions::MsgAnswer::Cancel, "Annuler", QMessageBox::RejectRole}};
    }
    return {};
}

// A word longer than a box is wide (a path, an address) may break after its
// separators, or anywhere past 40 characters: the box wraps only at spaces
// and would cut it.
QString breakable(const QString& text) {
    constexpr int kLongWord = 40;
    // The zero-width space: invisible, yet a place where Qt may wrap the line. It goes only into
    // the text shown, never into the request.
    const QChar mayBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) run = 0;
        else if (run >= kLongWord) {
            out += mayBreak;
            run = 0;
        }
        out += c;
        if (c.isSpace()) continue;
        ++run;
        // A separator that opens a run gets no break of its own, so a leading slash is not left
        // alone on a line: "/home/x" may break only after "/home/".
        if (run > 1 && (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('_'))) {
            out += mayBreak;
            run = 0;
        }
    }
    return out;
}

// Qt's file list writes its dates in the system's locale (English with LANG
// unset) and names a folder's type in English: both French here. Its order
// stays the file system's (folders first, sizes and dates by value).
class FrenchFileList : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        // Only the text shown is replaced, and only in two columns; the other roles and columns
        // keep the model's own answer. A root, or an entry that is neither file nor folder, also
        // falls through to it in the type column.
        if (role == Qt::DisplayRole && (index.column() == kType || index.column() == kDate))
            if (const QFileSystemModel* files = fileSystem()) {
                // The view hands over proxy indexes, while fileInfo understands only those of the
                // source model.
                const QFileInfo info = files->fileInfo(mapToSource(index));
                // QLocale() is the default locale, which is French once SpeakFrench has run.
                if (index.column() == kDate) return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
                if (info.isDir() && !info.isRoot()) return QStringLiteral("Dossier");
                // The suffix is what follows the last dot: "a.tar.gz" shows as "Fichier gz".
                if (info.isFile()) return info.suffix().isEmpty() ? QStringLiteral("Fichier") : QStringLiteral("Fichier ") + info.suffix();
            }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QFileSystemModel* files = fileSystem();
        if (!files) return QSortFilterProxyModel::lessThan(left, right);
        // Here left and right are source indexes already, unlike the one data receives, so they
        // must not be mapped again.
        const QFileInfo a = files->fileInfo(left);
        const QFileInfo b = files->fileInfo(right);
        // The proxy turns the comparison round for a descending sort, so the answer is turned
        // round as well. With a folder on the left and a file on the right it is true when
        // ascending and false when descending, and the folder comes first both ways.
        if (a.isDir() != b.isDir()) return (sortOrder() == Qt::AscendingOrder) == a.isDir();
        switch (left.column()) {
        case kSize: return a.size() < b.size();
        case kDate: return a.lastModified() < b.lastModified();
        // Names and types are compared by the source model's text, so the type column is not
        // sorted by the French words that data shows.
        default: return QString::localeAwareCompare(left.data().toString(), right.data().toString()) < 0;
        }
    }

private:
    // The column numbers of QFileSystemModel; column 0 is the name.
    static constexpr int kSize = 1, kType = 2, kDate = 3;
    // Null while the source is no file system model; both overrides then fall back on the base
    // class.
    const QFileSystemModel* fileSystem() const { return qobject_cast<const QFileSystemModel*>(sourceModel()); }
};

// Where a dialog opens: the folder asked for, else its nearest folder that
// exists, else the data folder (never the program's own).
QString startFolder(const QString& asked) {
    // An empty or relative path ends here too; it would otherwise be resolved against the current
    // directory.
    if (!QDir::isAbsolutePath(asked)) return KorvaneFunctions::DataPath;
    QString path = QDir::cleanPath(asked);
    while (!QFileInfo(path).isDir()) {
        // The parent of a root is the root itself, which ends the climb. For "/srv/a/b" where only
        // "/srv" exists, the loop stops at "/srv".
        const QString up = QFileInfo(path).path();
        if (up == path) break;
        path = up;
    }
    // Climbing all the way to a root counts as finding nothing.
    return QFileInfo(path).isDir() && !QDir(path).isRoot() ? path : KorvaneFunctions::DataPath;
}

// Qt's own dialog (the same on every desktop, French whatever the system's
// language), large enough for its columns and their headers.
QString runFileDialog(QFileDialog& dialog) {
    // Must come first: the proxy model and the tree view looked up below belong to Qt's own dialog
    // and have no counterpart in a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent and destroys it.
    dialog.setProxyModel(new FrenchFileList(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    const QRect room = (dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // On a screen with 800 by 600 available this gives 760 by 520.
    dialog.resize(qMin(860, room.width() - 40), qMin(520, room.height() - 60));
    // The name Qt gives its detail view. Should it not be found, the columns keep Qt's widths.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        const QFontMetrics fm = list->fontMetrics();
        const int pad = 3 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 12;
        const QString date = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)), QLocale::ShortFormat);
        // Sample texts about as wide as the columns need, indexed by column. The 0 only fills the
        // place of the name column, which the loop skips.
        const int least[] = {0, fm.horizontalAdvance(QStringLiteral("999,9 Mio")), fm.horizontalAdvance(QStringLiteral("Fichier jpeg")),
                             fm.horizontalAdvance(date)};
        for (int c = 1; c < header->count() && c < 4; ++c) header->resizeSection(c, qMax(header->sectionSizeHint(c), least[c] + pad));
        const int others = header->sectionSize(1) + header->sectionSize(2) + header->sectionSize(3);
        // The name column takes what is left: in a dialog 860 wide, with 340 for the others, it
        // gets 860 - 340 - 220 = 300.
        header->resizeSection(0, qMax(header->sectionSizeHint(0), dialog.width() - others - 220));
    }
    // An empty text means cancelled, for files and folders alike.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

QString fileIn(const KorvaneFunctions::FileDialogRequest& r, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow(), r.title, startFolder(r.directory));
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists; saving must also accept a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!r.filter.isEmpty()) dialog.setNameFilters(r.filter.split(QStringLiteral(";;")));
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    return runFileDialog(dialog);
}

class QtUiServices : public KorvaneFunctions::UiServices {
public:
    KorvaneFunctions::MsgAnswer messageBox(const KorvaneFunctions::MsgBoxRequest& r) override {
        QMessageBox box(qtIcon(r.icon), r.title.isEmpty() ? KorvaneFunctions::AppTitle : r.title, breakable(r.text),
                        QMessageBox::NoButton, QApplication::activeWindow());
        const auto defs = buttonsOf(r.buttons);
        QList<QAbstractButton*> made;
        // made and defs stay parallel, which is how the button clicked is turned back into its
        // answer.
        for (const auto& d : defs) made.append(box.addButton(QString::fromUtf8(d.text), d.role));
        // An out-of-range default is brought back to the nearest button: 3 with YesNo becomes 2,
        // and 0 becomes 1.
        int def = qBound(1, r.defaultButton, int(defs.size()));
        box.setDefaultButton(qobject_cast<QPushButton*>(made[def - 1]));
        // Escape answers Cancel where there is one, else the single button.
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].answer == KorvaneFunctions::MsgAnswer::Cancel || defs.size() == 1) box.setEscapeButton(made[i]);
        box.exec();
        int idx = made.indexOf(box.clickedButton());
        // Without a known clicked button, the default button's answer stands.
        return idx >= 0 ? defs[idx].answer : KorvaneFunctions::AnswerOfButton(r.buttons, def);
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& def) override {
        QInputDialog box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? KorvaneFunctions::AppTitle : title);
        box.setLabelText(prompt);
        box.setTextValue(def);
        // French even where Qt's translations are missing.
        box.setOkButtonText(QStringLiteral("OK"));
        box.setCancelButtonText(QStringLiteral("Annuler"));
        // Cancelling gives no value, whereas OK on an empty field gives an empty text; callers can
        // tell the two apart.
        if (box.exec() != QDialog::Accepted) return std::nullopt;
        return box.textValue();
    }
    QString openFileName(const KorvaneFunctions::FileDialogRequest& r) override { return fileIn(r, QFileDialog::AcceptOpen); }
    QString saveFileName(const KorvaneFunctions::FileDialogRequest& r) override { return fileIn(r, QFileDialog::AcceptSave); }
    QString folderName(const QString& title, const QString& start) override {
        QFileDialog dialog(QApplication::activeWindow(), title, startFolder(start));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return runFileDialog(dialog);
    }
    void beep() override { QApplication::beep(); }
    // Both numbers are ignored; the sound is the same as beep's.
    void tone(int, int) override { QApplication::beep(); }
};

// Inherits the sounds and overrides whatever would open a window. No override enters an event
// loop, which nobody would be there to end.
class UnattendedUiServices : public QtUiServices {
public:
    KorvaneFunctions::MsgAnswer messageBox(const KorvaneFunctions::MsgBoxRequest& r) override { return KorvaneFunctions::AnswerOfButton(r.buttons, r.defaultButton); }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const KorvaneFunctions::FileDialogRequest&) override { return {}; }
    QString saveFileName(const KorvaneFunctions::FileDialogRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    int showModal(QDialog&) override { return QDialog::Rejected; }
    bool attended() const override { return false; }
};

}  // namespace

bool InstallQtTranslations() {
    // Becomes null when the translator is destroyed along with its parent, the application, so a
    // later application installs its own. A failure is not remembered: the next call tries again.
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Its parent would otherwise keep the unused translator until the application ends.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

bool SpeakFrench() {
    // Set before the translations and kept even when they fail to load, so dates are French in
    // either case.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    return InstallQtTranslations();
}

std::unique_ptr<KorvaneFunctions::UiServices> MakeQtUiServices() { return std::make_unique<QtUiServices>(); }

std::unique_ptr<KorvaneFunctions::UiServices> MakeUnattendedUiServices() { return std::make_unique<UnattendedUiServices>(); }

}  // namespace KorvaneMain

// The base layer declares it; its answer needs a widget.
int KorvaneFunctions::UiServices::showModal(QDialog& dialog) { return dialog.exec(); }

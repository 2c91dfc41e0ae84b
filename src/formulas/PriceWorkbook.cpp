/*
 * Reads and edits one sheet of an Office Open XML workbook as pugixml trees. Opening unpacks the
 * package into a temporary folder, or takes its parts from memory, then follows the relations from
 * the package to the workbook and on to the sheet, shared strings and styles. The sheet's cells
 * are indexed by place, and that index serves both reads and edits. Edits change the trees in
 * memory and raise flags; saving writes the flagged trees back into the folder, drops the
 * calculation chain and zips the folder into a new file. One of the two opening methods must
 * therefore succeed before cells are read or written.
 */
#include "formulas/PriceWorkbook.h"

#include "data/IncomingFile.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/ClsZip.h"
#include "base/Compat.h"
#include "base/KvError.h"
#include "base/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstring>
#include <pugixml.hpp>

namespace Formulas {

namespace {

// The declaration is kept so that it is written back as it was read, and whitespace-only text is
// kept so that a string made of spaces survives. Child lists can therefore hold text nodes, which
// is why the counts and loops below test for elements.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;
constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

[[noreturn]] void unreadable(const QString& why) {
    KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Classeur illisible : ") + why);
}

// Element names with or without a namespace prefix.
bool isNamed(const pugi::xml_node& n, const char* local) {
    if (n.type() != pugi::node_element) return false;
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

// Gives the first match, or a null node when there is none. A null pugixml node has no children,
// so calls can be nested, as in child(child(wb, "workbook"), "sheets"), and tested once at the
// end.
pugi::xml_node child(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node n : parent.children())
        if (isNamed(n, local)) return n;
    return {};
}

QString text(const char* s) { return QString::fromUtf8(s); }

// The prefix of the root element, so that new elements match their siblings.
QByteArray prefixOf(const pugi::xml_node& n) {
    // The colon is part of the result: "x:row" gives "x:", and "row" gives nothing, so callers
    // simply put the local name behind it.
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? QByteArray(name, int(colon - name + 1)) : QByteArray();
}

// A part name inside the package: "/" separators, never above its root.
QString partName(const QString& folder, const QString& target) {
    // A leading slash counts from the package root, anything else from the folder of the part
    // holding the relation: with folder "xl", "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml" and "/xl/styles.xml" gives "xl/styles.xml".
    QString name = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                       : (folder.isEmpty() ? target : folder + QLatin1Char('/') + target);
    // Folding the ".." steps first leaves any that climb above the root at the very start, so the
    // test below need look for them only there.
    name = QDir::cleanPath(name);
    if (name.isEmpty() || name == QLatin1String(".") || name.startsWith(QLatin1String("../")) || name == QLatin1String("..") ||
        name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        unreadable(QStringLiteral("partie hors du classeur (") + target + QLatin1Char(')'));
    return name;
}

QString folderOf(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// The relations of a part lie in a "_rels" folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels".
QString relsOf(const QString& part) {
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// "AB12" → column 28, row 12; false when it names no cell.
bool parseRef(const char* ref, int& row, int& col) {
    // Letters count in base 26 without a zero: A is 1, then B makes 1 × 26 + 2 = 28. The limits
    // are tested after each character, so a long reference ends before the integers can overflow.
    // The outputs are set only on success; lower case, "$" and trailing characters all fail.
    int c = 0, r = 0;
    const char* p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        c = c * 26 + (*p - 'A' + 1);
        if (c > kMaxCol) return false;
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        if (r > kMaxRow) return false;
        ++p;
    }
    if (*p != 0 || c == 0 || r == 0) return false;
    row = r;
    col = c;
    return true;
}

QByteArray refOf(int row, int col) {
    QByteArray letters;
    // The reverse of parseRef. Taking one off before dividing makes up for the missing zero digit:
    // 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A", hence "AB".
    for (int c = col; c > 0; c = (c - 1) / 26) letters.prepend(char('A' + (c - 1) % 26));
    return letters + QByteArray::number(row);
}

// One number per place, rows and columns counting from 1. The largest column, 16384, fits well
// within the low 20 bits, so two places in range cannot share a key: row 12, column 28 gives 12 ×
// 1048576 + 28 = 12582940.
quint64 key(int row, int col) { return (quint64(quint32(row)) << 20) | quint32(col); }

// The text of a string item: its runs' texts, phonetic hints left out.
QString itemText(const pugi::xml_node& si) {
    QString out;
    for (pugi::xml_node n : si.children()) {
        if (isNamed(n, "t")) out += text(n.child_value());
        else if (isNamed(n, "r"))
            for (pugi::xml_node t : n.children())
                if (isNamed(t, "t")) out += text(t.child_value());
    }
    return out;
}

// The "ARGB" text of a long colour value.
QByteArray argb(qint32 colour) {
    // The long value has red in its lowest byte while the file wants alpha, red, green, blue.
    // 49407 is hexadecimal C0FF, so red is FF, green C0 and blue 00, giving "FFFFC000". The
    // padding keeps a byte below 16 at two digits.
    const quint32 c = quint32(colour);
    return QByteArray("FF") + QByteArray::number(c & 0xFF, 16).rightJustified(2, '0').toUpper() +
           QByteArray::number((c >> 8) & 0xFF, 16).rightJustified(2, '0').toUpper() +
           QByteArray::number((c >> 16) & 0xFF, 16).rightJustified(2, '0').toUpper();
}

void setCount(pugi::xml_node list) {
    int n = 0;
    for (pugi::xml_node c : list.children()) n += c.type() == pugi::node_element ? 1 : 0;
    // The count is corrected where the list has one; a list without the attribute is left without
    // it.
    if (pugi::xml_attribute a = list.attribute("count")) a.set_value(n);
}

// Restores the current folder when the writer has done with it.
class CurrentFolder {
public:
    // The current folder belongs to the whole process, so relative paths used elsewhere change
    // meaning while this object lives. The destructor puts the old folder back even when an
    // exception leaves the block.
    explicit CurrentFolder(const QString& folder) : m_old(QDir::currentPath()) {
        if (!QDir::setCurrent(folder)) unreadable(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

}  // namespace

struct ClasseurTarif::Impl {
    // Set when the workbook came from a file, null when it came from memory; has and read choose
    // their source by it. The unpacked folder goes away with this object.
    std::unique_ptr<QTemporaryDir> dir;
    QMap<QString, QByteArray> parts;
    QString wbPart, wbRelsPart, sheetPart, stylesPart, calcChainPart;
    pugi::xml_document wb, wbRels, sheet, styles;
    bool stylesRead = false, sheetChanged = false, stylesChanged = false;
    QStringList strings;
    // The nodes are handles into the sheet document, not copies: editing one edits the tree that
    // is saved. They hold as long as the sheet is not parsed again and the cell elements are not
    // removed, which is why emptying a cell removes its children and not the cell itself.
    QHash<quint64, pugi::xml_node> cells;
    pugi::xml_node sheetData;
    QHash<QPair<int, qint32>, int> clonedStyles;
    QString name;  // the workbook's file name, for the refusals

    bool has(const QString& name) const {
        return dir ? QFileInfo(dir->path() + QLatin1Char('/') + name).isFile() : parts.contains(name);
    }
    QByteArray read(const QString& name) const {
        if (!dir) return parts.value(name);
        QFile f(dir->path() + QLatin1Char('/') + name);
        // A part that cannot be opened gives no bytes, and parse then refuses it, since an empty
        // buffer has no root element.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    void parse(pugi::xml_document& doc, const QString& name) const {
        const QByteArray bytes = read(name);
        if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParse)) unreadable(name);
    }
    // Writes into the unpacked folder, so it needs dir; EnregistrerSous checks that first. The raw
    // format adds no indentation, which would otherwise mix with the whitespace kept by the
    // parser.
    void save(const pugi::xml_document& doc, const QString& name) const {
        const QString path = dir->path() + QLatin1Char('/') + name;
        if (!doc.save_file(QFile::encodeName(path).constData(), "", pugi::format_raw, pugi::encoding_utf8))
            KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Écriture impossible : ") + path);
    }

    void load();
    void indexCells();
    pugi::xml_node cell(int row, int col);
    void readStyles();
    int styleWithFill(int style, qint32 colour);
    void prepareSave();
};

void ClasseurTarif::Impl::load() {
    // The workbook part, through the package's own relations.
    wbPart = QStringLiteral("xl/workbook.xml");
    // The usual path set above stays in force when the package has no relations or none of this
    // type. Types are compared by their ending because the transitional and strict forms of the
    // format begin differently.
    if (has(QStringLiteral("_rels/.rels"))) {
        pugi::xml_document rels;
        parse(rels, QStringLiteral("_rels/.rels"));
        for (pugi::xml_node r : child(rels, "Relationships").children())
            if (isNamed(r, "Relationship") && text(r.attribute("Type").value()).endsWith(QLatin1String("/officeDocument"))) {
                wbPart = partName(QString(), text(r.attribute("Target").value()));
                break;
            }
    }
    if (!has(wbPart)) unreadable(QStringLiteral("pas de classeur dans le fichier"));
    parse(wb, wbPart);
    QString sheetId;
    for (pugi::xml_node s : child(child(wb, "workbook"), "sheets").children()) {
        if (!isNamed(s, "sheet")) continue;
        if (text(s.attribute("name").value()).compare(QStringLiteral("détail"), Qt::CaseInsensitive) != 0) continue;
        // The sheet element also has a sheetId attribute, which is not the link. The relation's
        // identifier is the one with a namespace prefix, and the prefix itself may vary, hence the
        // test on ":id".
        for (pugi::xml_attribute a : s.attributes()) {
            const QString n = text(a.name());
            if (n.endsWith(QLatin1String(":id"))) sheetId = text(a.value());
        }
        break;
    }
    // Raised with its own error number so that Ouvrir can tell a workbook without the sheet from
    // an unreadable one.
    if (sheetId.isEmpty()) KorvaneFunctions::Raise(KorvaneFunctions::Err::OutOfRange, QStringLiteral("Le classeur n'a pas de feuille \"détail\"."));

    wbRelsPart = relsOf(wbPart);
    if (!has(wbRelsPart)) unreadable(wbRelsPart);
    parse(wbRels, wbRelsPart);
    QString sharedStrings;
    const QString folder = folderOf(wbPart);
    for (pugi::xml_node r : child(wbRels, "Relationships").children()) {
        // An external target lies outside the package and must not be turned into a part name.
        if (!isNamed(r, "Relationship") || text(r.attribute("TargetMode").value()) == QLatin1String("External")) continue;
        const QString type = text(r.attribute("Type").value());
        const QString target = text(r.attribute("Target").value());
        // The sheet is recognised by the identifier found in the workbook, the other parts by
        // their type. Targets are relative to the workbook part's folder.
        if (text(r.attribute("Id").value()) == sheetId) sheetPart = partName(folder, target);
        else if (type.endsWith(QLatin1String("/sharedStrings"))) sharedStrings = partName(folder, target);
        else if (type.endsWith(QLatin1String("/styles"))) stylesPart = partName(folder, target);
        else if (type.endsWith(QLatin1String("/calcChain"))) calcChainPart = partName(folder, target);
    }
    if (sheetPart.isEmpty() || !has(sheetPart)) unreadable(QStringLiteral("feuille \"détail\" absente"));

    // A workbook without shared strings is accepted. Cells refer to these strings by position, so
    // each item adds one entry, even an empty one; skipping one would shift all the later texts.
    if (!sharedStrings.isEmpty() && has(sharedStrings)) {
        pugi::xml_document sst;
        parse(sst, sharedStrings);
        for (pugi::xml_node si : child(sst, "sst").children())
            if (isNamed(si, "si")) strings << itemText(si);
    }
    parse(sheet, sheetPart);
    indexCells();
}

void ClasseurTarif::Impl::indexCells() {
    cells.clear();
    sheetData = child(child(sheet, "worksheet"), "sheetData");
    if (!sheetData) unreadable(QStringLiteral("feuille sans données"));
    int row = 0;
    for (pugi::xml_node r : sheetData.children()) {
        if (!isNamed(r, "row")) continue;
        const int given = r.attribute("r").as_int(0);
        // A row without a usable number comes right after the previous one: after row 5 it is row
        // 6. Cells follow the same rule below, so an unmarked cell after D5 is E5, and a reference
        // naming another row is ignored.
        row = given > 0 && given <= kMaxRow ? given : row + 1;
        if (row > kMaxRow) break;
        int col = 0;
        for (pugi::xml_node c : r.children()) {
            if (!isNamed(c, "c")) continue;
            int cr = 0, cc = 0;
            if (parseRef(c.attribute("r").value(), cr, cc) && cr == row) col = cc;
            else ++col;
            if (col > kMaxCol) break;
            // The first of two cells at one place is the one read.
            if (!cells.contains(key(row, col))) cells.insert(key(row, col), c);
        }
    }
}

// The cell's element, made (rows and cells kept in order) when it is missing.
pugi::xml_node ClasseurTarif::Impl::cell(int row, int col) {
    // Existing cells come straight from the index; the walk below is for making a new one.
    if (pugi::xml_node c = cells.value(key(row, col))) return c;
    const QByteArray prefix = prefixOf(sheetData);
    pugi::xml_node rowNode, before;
    int r = 0;
    for (pugi::xml_node n : sheetData.children()) {
        if (!isNamed(n, "row")) continue;
        const int given = n.attribute("r").as_int(0);
        // An unnumbered row counts as the previous plus one, so it cannot be the first to pass the
        // wanted row. A new row is thus put in front of a row with its own number, and the implied
        // numbers do not shift.
        r = given > 0 ? given : r + 1;
        if (r == row) {
            rowNode = n;
            break;
        }
        if (r > row) {
            before = n;
            break;
        }
    }
    if (!rowNode) {
        rowNode = before ? sheetData.insert_child_before((prefix + "row").constData(), before)
                         : sheetData.append_child((prefix + "row").constData());
        rowNode.append_attribute("r").set_value(row);
    }
    // The row's span hint would no longer hold.
    rowNode.remove_attribute("spans");
    pugi::xml_node next;
    int c = 0;
    for (pugi::xml_node n : rowNode.children()) {
        if (!isNamed(n, "c")) continue;
        int cr = 0, cc = 0;
        c = parseRef(n.attribute("r").value(), cr, cc) ? cc : c + 1;
        // Stops at the first cell beyond the wanted column: to add C5 between B5 and F5, next is
        // F5. With no such cell the new one goes at the row's end.
        if (c > col) {
            next = n;
            break;
        }
    }
    pugi::xml_node made = next ? rowNode.insert_child_before((prefix + "c").constData(), next)
                               : rowNode.append_child((prefix + "c").constData());
    made.append_attribute("r").set_value(refOf(row, col).constData());
    // Without this entry a later read would find nothing and a later write would add a second
    // element for the same place. The new cell has no "s" attribute, which Remplir reads as style
    // 0.
    cells.insert(key(row, col), made);
    return made;
}

void ClasseurTarif::Impl::readStyles() {
    // Read on the first fill rather than on opening, so a workbook without styles can still be
    // read and given numbers. The flag is set last, so a failed attempt does not count as done.
    if (stylesRead) return;
    if (stylesPart.isEmpty() || !has(stylesPart)) unreadable(QStringLiteral("classeur sans styles"));
    parse(styles, stylesPart);
    if (!child(styles, "styleSheet")) unreadable(stylesPart);
    stylesRead = true;
}

// The style of the cell with a solid fill of the colour: a copy of it made once per style and colour.
int ClasseurTarif::Impl::styleWithFill(int style, qint32 colour) {
    if (const auto found = clonedStyles.constFind({style, colour}); found != clonedStyles.cend()) return *found;
    readStyles();
    pugi::xml_node root = child(styles, "styleSheet");
    const QByteArray prefix = prefixOf(root);
    // Finds a list of the style sheet or makes it right after the element that precedes it in the
    // schema's order, or at the front when that one is absent too. The count of 0 is corrected by
    // setCount once the entry is added.
    auto list = [&](const char* name, const char* after) {
        pugi::xml_node n = child(root, name);
        if (n) return n;
        pugi::xml_node prev = child(root, after);
        n = prev ? root.insert_child_after((prefix + name).constData(), prev) : root.prepend_child((prefix + name).constData());
        n.append_attribute("count").set_value(0);
        return n;
    };
    pugi::xml_node fills = list("fills", "fonts");
    pugi::xml_node xfs = list("cellXfs", "cellStyleXfs");
    // Fills are referred to by position, so the number of existing ones is the index of the one
    // appended next: with 2 fills, numbered 0 and 1, the new one is 2.
    int fillId = 0;
    for (pugi::xml_node f : fills.children()) fillId += f.type() == pugi::node_element ? 1 : 0;
    pugi::xml_node pattern = fills.append_child((prefix + "fill").constData()).append_child((prefix + "patternFill").constData());
    pattern.append_attribute("patternType").set_value("solid");
    // In a solid pattern the foreground colour is the one that shows.
    pattern.append_child((prefix + "fgColor").constData()).append_attribute("rgb").set_value(argb(colour).constData());
    pattern.append_child((prefix + "bgColor").constData()).append_attribute("indexed").set_value(64);
    setCount(fills);

    pugi::xml_node original;
    int n = 0, count = 0;
    for (pugi::xml_node x : xfs.children()) {
        if (x.type() != pugi::node_element) continue;
        // Finds the style by position and counts all of them in the same pass. The count, taken
        // before the copy is appended, is the copy's own index: with 5 formats the new one is 5.
        // Appending leaves the numbers used by other cells unchanged.
        if (n++ == style) original = x;
        ++count;
    }
    pugi::xml_node copy;
    if (original) {
        copy = xfs.append_copy(original);
    } else {
        // A style number that matches no entry gets a plain format, with every reference at 0,
        // before the fill is set.
        copy = xfs.append_child((prefix + "xf").constData());
        for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"}) copy.append_attribute(a).set_value(0);
    }
    (copy.attribute("fillId") ? copy.attribute("fillId") : copy.append_attribute("fillId")).set_value(fillId);
    (copy.attribute("applyFill") ? copy.attribute("applyFill") : copy.append_attribute("applyFill")).set_value(1);
    setCount(xfs);
    stylesChanged = true;
    clonedStyles.insert({style, colour}, count);
    return count;
}

ClasseurTarif::ClasseurTarif() : d(std::make_unique<Impl>()) {}
ClasseurTarif::~ClasseurTarif() = default;

bool ClasseurTarif::EstClasseurBinaire(const QString& path) {
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) return true;
    QFile f(path);
    // The extension settles it without opening the file. Otherwise the first eight bytes decide,
    // so a compound file under another extension is still recognised; a file that cannot be opened
    // gives false.
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

void ClasseurTarif::Ouvrir(const QString& path) {
    // The previous workbook and its folder are dropped at once, even if this opening then fails.
    // The name is set last, so Nom stays empty after a refusal.
    d = std::make_unique<Impl>();
    d->dir = std::make_unique<QTemporaryDir>(KorvaneFunctions::PrivateTempFolder() + QStringLiteral("classeur-XXXXXX"));
    if (!d->dir->isValid()) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Dossier temporaire impossible"));
    Maintenance::ClsUnzip unzip;
    QString zipError;
    // Keeps the last message of the unpacker for the refusal text below.
    unzip.ZipError = [&](int, const QString& message) { zipError = message; };
    if (!QFileInfo(path).isFile()) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Fichier introuvable : ") + path);
    // A file the user chose that is no workbook, or not the price workbook,
    // is information about that file, not a fault of the program.
    const QString name = QFileInfo(path).fileName();
    const auto refuse = [&](const QString& why) { throw KorvaneData::FileRefused(name, 0, why); };
    if (!unzip.ZipOpen(path) || !unzip.ExtractAllFiles(d->dir->path(), true, true))
        refuse(QStringLiteral("ce n'est pas un classeur .xlsx ou .xlsm lisible") +
               (zipError.isEmpty() ? QString() : QStringLiteral(" (") + zipError + QLatin1Char(')')));
    unzip.ZipClose();
    try {
        d->load();
    } catch (const KorvaneFunctions::Refusal&) {
        throw;
    } catch (const KorvaneFunctions::KvError& e) {
        // Errors with these two numbers are taken to concern the chosen file and become a refusal;
        // any other error goes on unchanged.
        if (e.number() != KorvaneFunctions::Err::FileAccess && e.number() != KorvaneFunctions::Err::OutOfRange) throw;
        // The prefix cut off below is the one unreadable puts in front, "Classeur illisible : ",
        // 21 characters long. The text and the number 21 must change together.
        QString why = e.description();
        if (e.number() == KorvaneFunctions::Err::OutOfRange) why = QString::fromUtf8("il n'a pas de feuille « détail »");
        else if (why.startsWith(QLatin1String("Classeur illisible : "))) why = QStringLiteral("ce classeur est illisible : ") + why.mid(21);
        refuse(why);
    }
    d->name = name;
}

QString ClasseurTarif::Nom() const { return d->name; }

void ClasseurTarif::OuvrirParties(const QMap<QString, QByteArray>& parts) {
    d = std::make_unique<Impl>();
    // With no folder set, has and read use this map and EnregistrerSous raises. Errors from load
    // reach the caller as they are, not as a refusal naming a file.
    d->parts = parts;
    d->load();
}

QVariant ClasseurTarif::Valeur(int row, int col) const {
    const pugi::xml_node c = d->cells.value(key(row, col));
    if (!c) return {};
    const QByteArray type = c.attribute("t").value();
    // The text of an inline string is inside the cell, in an "is" element and not in "v", so it
    // must be handled before the test for a missing "v".
    if (type == "inlineStr") return itemText(child(c, "is"));
    const pugi::xml_node v = child(c, "v");
    if (!v) return {};
    const QString raw = text(v.child_value());
    if (type == "s") {
        bool ok = false;
        const int i = raw.trimmed().toInt(&ok);
        // An index that is no number or lies outside the list gives an empty text, not the invalid
        // value that stands for an empty cell.
        return ok && i >= 0 && i < d->strings.size() ? QVariant(d->strings.at(i)) : QVariant(QString());
    }
    if (type == "b") return raw.trimmed() == QLatin1String("1");
    // Formula texts, error codes such as "#N/A" and ISO dates are passed on as written.
    if (type == "str" || type == "e" || type == "d") return raw;
    bool ok = false;
    const double number = raw.trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? QVariant(number) : QVariant(raw);
}

QString ClasseurTarif::Texte(int row, int col) const {
    const QVariant v = Valeur(row, col);
    switch (v.typeId()) {
    case QMetaType::Double: return KorvaneFunctions::CStr(v.toDouble());
    case QMetaType::Bool: return KorvaneFunctions::CStr(v.toBool());
    default: return v.toString();
    }
}

void ClasseurTarif::EcrireNombre(int row, int col, double value) {
    // Emptying first matters: a "t" of "s" left in place would make the new number an index into
    // the shared strings, and a formula left there would replace it on the next calculation. It
    // also sets sheetChanged.
    Vider(row, col);
    pugi::xml_node c = d->cell(row, col);
    // The shortest form that reads back as the same double: 12.346 is written "12.346", with a
    // point whatever the workstation's locale.
    c.append_child((prefixOf(c) + "v").constData()).text().set(QString::number(value, 'g', QLocale::FloatingPointShortest).toUtf8().constData());
}

void ClasseurTarif::Vider(int row, int col) {
    pugi::xml_node c = d->cell(row, col);
    c.remove_attribute("t");
    // Formula, cached value and inline text all go, repeated ones included. The "s" attribute
    // stays, so the cell keeps its formatting.
    for (const char* name : {"f", "v", "is"})
        while (pugi::xml_node n = child(c, name)) c.remove_child(n);
    d->sheetChanged = true;
}

void ClasseurTarif::Remplir(int row, int col, qint32 couleur) {
    pugi::xml_node c = d->cell(row, col);
    const int style = c.attribute("s").as_int(0);
    // Done before the cell is touched, as it raises when there are no styles. Filling a cell again
    // starts from its filled style: style 3 may become 5, and a second colour then copies 5,
    // keeping its font, borders and number format.
    const int filled = d->styleWithFill(style, couleur);
    (c.attribute("s") ? c.attribute("s") : c.append_attribute("s")).set_value(filled);
    d->sheetChanged = true;
}

void ClasseurTarif::Impl::prepareSave() {
    if (sheetChanged) save(sheet, sheetPart);
    if (stylesChanged) save(styles, stylesPart);
    // Excel works every formula out again on opening: the cached results are stale.
    pugi::xml_node root = child(wb, "workbook");
    pugi::xml_node calc = child(root, "calcPr");
    if (!calc) {
        // The schema fixes the order of the workbook's children, so the new element goes before
        // the first of those that must follow it, or at the end when there is none.
        pugi::xml_node next;
        for (pugi::xml_node n : root.children())
            for (const char* later : {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes", "webPublishing",
                                      "fileRecoveryPr", "webPublishObjects", "extLst"})
                if (!next && isNamed(n, later)) next = n;
        const QByteArray name = prefixOf(root) + "calcPr";
        calc = next ? root.insert_child_before(name.constData(), next) : root.append_child(name.constData());
    }
    (calc.attribute("fullCalcOnLoad") ? calc.attribute("fullCalcOnLoad") : calc.append_attribute("fullCalcOnLoad")).set_value(1);
    save(wb, wbPart);
    // The calculation chain names the formula cells; a changed cell may no longer be one.
    if (!calcChainPart.isEmpty()) {
        // The file, its relation and its content type go together; otherwise the package would
        // still name a part that is gone.
        QFile::remove(dir->path() + QLatin1Char('/') + calcChainPart);
        pugi::xml_node rels = child(wbRels, "Relationships");
        for (pugi::xml_node r = rels.first_child(); r;) {
            // The next sibling is taken first because remove_child destroys the node the loop
            // stands on.
            const pugi::xml_node next = r.next_sibling();
            if (isNamed(r, "Relationship") && text(r.attribute("Type").value()).endsWith(QLatin1String("/calcChain"))) rels.remove_child(r);
            r = next;
        }
        save(wbRels, wbRelsPart);
        const QString typesName = QStringLiteral("[Content_Types].xml");
        if (has(typesName)) {
            pugi::xml_document types;
            parse(types, typesName);
            pugi::xml_node list = child(types, "Types");
            for (pugi::xml_node o = list.first_child(); o;) {
                const pugi::xml_node next = o.next_sibling();
                // Content types name parts from the root with a leading slash,
                // "/xl/calcChain.xml", while the names kept here have none.
                if (isNamed(o, "Override") && text(o.attribute("PartName").value()) == QLatin1Char('/') + calcChainPart) list.remove_child(o);
                o = next;
            }
            save(types, typesName);
        }
        // A second save then skips this block.
        calcChainPart.clear();
    }
}

void ClasseurTarif::EnregistrerSous(const QString& path) {
    if (!d->dir) KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Classeur sans fichier"));
    // Made absolute before the current folder changes below, so that a relative path keeps its
    // meaning.
    const QString target = QFileInfo(path).absoluteFilePath();
    // exists() follows links and is false for one whose target is missing, so links are tested
    // separately.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Le fichier existe déjà : ") + target);
    d->prepareSave();
    Maintenance::ClsZip zip;
    zip.SlashNames = true;
    {
        const CurrentFolder here(d->dir->path());
        zip.FileAdd(QStringLiteral("*.*"), 2, true);
    }
    if (!zip.WriteZip(target, false)) KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, QStringLiteral("Le fichier existe déjà : ") + target);
}

QString NomCopieClasseur(const QString& path) {
    const QFileInfo info(path);
    // Only the last extension is split off: "tarif.v2.xlsm" gives "tarif.v2 (import).xlsm". The
    // name is merely free at this moment and nothing is created, so EnregistrerSous checks again.
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = base + (n == 1 ? QStringLiteral(" (import)") : QStringLiteral(" (import %1)").arg(n)) + ext;
        const QString candidate = info.dir().filePath(name);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
    }
}

}  // namespace Formulas

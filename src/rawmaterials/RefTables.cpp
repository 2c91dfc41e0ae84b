#include "rawmaterials/RefTables.h"

#include "data/Domains.h"

#include "base/Compat.h"
#include "base/KvError.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "data/References.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"

namespace RawMaterials {

namespace {

QVariant keyOf(const QVariant& typed) { return KorvaneFunctions::CLng(KorvaneFunctions::CStr(typed)); }

bool requiredFilled(const RefTable& t, const QVariantList& values) {
    for (int field : t.required)
        if (KorvaneFunctions::CStr(values.value(field - 1)).isEmpty()) return false;
    return !t.check || !t.check(values);
}

QVariant deleteKey(const RefTable& t, const Row& row) {
    return t.deleteByTag ? row.tag : QVariant(KorvaneFunctions::CLng(row.cells.value(0)));
}

}  // namespace

QList<Row> ListRows(const RefTable& t) {
    if (t.beforeList) t.beforeList();
    QList<Row> rows;
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(t.listSql);
    while (!rs.Eof()) {
        rows << t.row(rs);
        rs.MoveNext();
    }
    KorvaneData::CloseRs(rs);
    return rows;
}

namespace {

// A typed field takes no more than the column it is written to holds.
qint16 fieldLength(const RefTable& t, int field, const Field& f, int type) {
    if (type != Text && type != MultiLine) return f.maxLength;
    int n = f.maxLength;
    for (const Binding& b : t.bindings) {
        if (b.field != field) continue;
        const int column = KorvaneData::schema::ColumnLength(t.table, b.column);
        if (column > 0 && column < 32768 && (n == 0 || column < n)) n = column;
    }
    return qint16(n);
}

}  // namespace

QList<DialogField> DialogFields(const RefTable& t, bool adding, const Row* selected) {
    QList<DialogField> out;
    for (const Field& f : t.fields) {
        DialogField d;
        d.label = !adding && !f.changeLabel.isEmpty() ? f.changeLabel : f.label;
        d.type = !adding && f.changeType ? f.changeType : f.type;
        d.maxLength = fieldLength(t, int(out.size()) + 1, f, d.type);
        d.flags = f.flags;
        d.lines = !adding && f.changeLines ? f.changeLines : 3;
        if (f.items) d.items = f.items();
        const QString shown = selected ? selected->cells.value(f.column) : QString();
        if (f.key)
            d.value = adding ? QString::number(KorvaneData::GetAutoIncrement(t.table, t.key))
                             : (selected ? selected->cells.value(0) : QString());
        else if (adding)
            d.value = f.addFromSelection ? QVariant(shown) : f.addDefault;
        else if (f.type == Check)
            d.value = shown == QStringLiteral("oui") ? 1 : 0;
        else
            d.value = shown;
        if (!d.value.isValid()) d.value = d.type == Check ? QVariant(0) : QVariant(QString());
        out << d;
    }
    return out;
}

namespace {
// The row's columns as the bindings write them.
QList<std::pair<QString, QVariant>> boundValues(const RefTable& t, const QVariantList& values) {
    QList<std::pair<QString, QVariant>> out;
    for (const Binding& b : t.bindings) {
        const QVariant typed = values.value(b.field - 1);
        out.append({b.column, b.whole ? QVariant(KorvaneData::TypedWhole(t.table, b.column, KorvaneFunctions::CStr(typed))) : b.convert(typed)});
    }
    return out;
}
}  // namespace

namespace {
// The values the new row would take that the table keeps once (a typed key,
// a column under a unique index of its own), each with the label it was typed under.
struct OnceValue {
    QString column;
    QVariant value;
    QString label;
};
QList<OnceValue> onceValues(const RefTable& t, const QVariantList& values, const QList<std::pair<QString, QVariant>>& row) {
    QList<OnceValue> out;
    const auto labelOf = [&](int field) { return t.fields.value(field - 1).label; };
    if (const KorvaneData::schema::Table* table = KorvaneData::schema::ProjectSchema().table(t.table))
        for (const KorvaneData::schema::Index& index : table->indexes) {
            if (!index.unique || index.columns.size() != 1) continue;
            for (qsizetype i = 0; i < row.size(); ++i)
                if (row[i].first.compare(index.columns.first(), Qt::CaseInsensitive) == 0)
                    out << OnceValue{row[i].first, row[i].second, labelOf(t.bindings.value(i).field)};
        }
    // The number typed last: the dialog offers the next one, which two workstations adding at once both read.
    if (t.insertWritesKey) out << OnceValue{t.key, keyOf(values.value(0)), labelOf(1)};
    return out;
}
}  // namespace

bool Add(const RefTable& t, const QVariantList& values) {
    if (!requiredFilled(t, values)) return false;
    const QList<std::pair<QString, QVariant>> row = boundValues(t, values);
    const QList<OnceValue> once = onceValues(t, values, row);
    KorvaneData::RetryOnConflict([&](int attempt) {
        // The rows it names held (a manufacturer, a list) until it is written.
        KorvaneData::Transaction tr;
        KorvaneData::HoldReferencesOrRefuse(t.table, row);
        // A value kept once and already there: told as such, never as the
        // engine's refusal. Two workstations adding it at once: the second's
        // insert waits on the first's, which takes it; run again, it finds it here.
        for (const OnceValue& v : once)
            if (KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.table, v.column), {v.value}) > 0)
                KorvaneData::RefusAutrePoste(attempt == 0 ? ValueTakenText(v.label, KorvaneFunctions::CStr(v.value))
                                                          : ValueTakenMeanwhileText(v.label, KorvaneFunctions::CStr(v.value)));
        KorvaneData::RecordSet rs = KorvaneData::InsertReq(t.table);
        if (t.insertWritesKey) rs.SetField(t.key, keyOf(values.value(0)));
        for (const auto& [column, value] : row) rs.SetField(column, value);
        rs.Update();
        KorvaneData::CloseRs(rs);
        tr.Commit();
    }, KorvaneData::OnDuplicate::Retry);
    return true;
}

QString ValueTakenText(const QString& label, const QString& value) {
    return QStringLiteral("%1 « %2 » est déjà celui d'un autre élément : rien n'a été ajouté.").arg(label, value);
}

QString ValueTakenMeanwhileText(const QString& label, const QString& value) {
    return QStringLiteral("Un autre poste vient d'ajouter un élément de même %1 (« %2 ») : le vôtre n'a pas été ajouté.")
        .arg(label.toLower(), value);
}

namespace {
// The row of that key as the list shows it now, if it is there.
std::optional<Row> listedRow(const RefTable& t, const Row& like) {
    for (const Row& r : ListRows(t))
        if (t.deleteByTag ? r.tag == like.tag : r.cells.value(0) == like.cells.value(0)) return r;
    return std::nullopt;
}
}  // namespace

bool Change(const RefTable& t, const QVariantList& values, const Row& shown) {
    if (!requiredFilled(t, values)) return false;
    const QList<std::pair<QString, QVariant>> row = boundValues(t, values);
    QStringList sets;
    QVariantList params;
    for (const auto& [column, value] : row) {
        sets << column + QStringLiteral(" = ?");
        params << value;
    }
    params << keyOf(values.value(0));
    KorvaneData::RetryOnConflict([&](int) {
        KorvaneData::Transaction tr;
        // A row deleted meanwhile is not told changed; one changed meanwhile
        // is not overwritten with what the dialog started from.
        if (!KorvaneData::LockRow(t.table, t.key, params.last())) KorvaneData::RefusAutrePoste(RowGoneText);
        const std::optional<Row> now = listedRow(t, shown);
        if (!now) KorvaneData::RefusAutrePoste(RowGoneText);
        if (now->cells != shown.cells) KorvaneData::RefusAutrePoste(RowChangedText);
        KorvaneData::HoldReferencesOrRefuse(t.table, row);
        KorvaneData::Execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(t.table, sets.join(QStringLiteral(", ")), t.key),
                             params);
        tr.Commit();
    });
    return true;
}

std::optional<Refusal> CheckDelete(const RefTable& t, int rowCount, const Row& selected) {
    if (t.lastRowProtected && rowCount == 1) return Refusal{Refusal::Status, LastRowText};
    if (t.guard) return t.guard(selected);
    return std::nullopt;
}

std::optional<Question> DeleteQuestion(const RefTable& t, const Row& selected) {
    return t.confirm ? t.confirm(selected) : std::nullopt;
}

std::optional<Refusal> Delete(const RefTable& t, const Row& selected) {
    return Delete(t, selected, DeleteQuestion(t, selected));
}

std::optional<Refusal> Delete(const RefTable& t, const Row& selected, const std::optional<Question>& asked) {
    const QVariant key = deleteKey(t, selected);
    KorvaneData::Transaction tr;
    // The row first, then what uses it counted again: a use another
    // workstation added since the check keeps the row.
    if (!KorvaneData::LockRow(t.table, t.key, key)) return Refusal{Refusal::StopBox, RowGoneText};
    if (t.guard)
        if (std::optional<Refusal> refus = t.guard(selected)) return refus;
    // What the user agreed to delete: the links the question told of, no others.
    const std::optional<Question> now = DeleteQuestion(t, selected);
    if (now.has_value() != asked.has_value() || (now && now->text != asked->text)) return Refusal{Refusal::StopBox, RowNowUsedText};
    for (const QString& sql : t.deleteSql) KorvaneData::Execute(sql, {key});
    tr.Commit();
    return std::nullopt;
}

// ---- Conversions --------------------------------------------------------------

QVariant AsText(const QVariant& v) { return KorvaneFunctions::CStr(v); }

QVariant AsFlag(const QVariant& v) {
    return KorvaneFunctions::CStr(v) == QStringLiteral("1") ? QStringLiteral("1") : QStringLiteral("0");
}


QString NumberOf(const QStringList& list, const QString& name) {
    // The last entry of that name, as the lists were walked to their end.
    const int i = list.lastIndexOf(name);
    return QString::number(i < 0 ? 0 : i);
}

QString NameAt(const QStringList& list, const QVariant& stored) {
    const QString digits = QStringLiteral("0") + KorvaneFunctions::CStr(stored).trimmed();
    bool ok = false;
    const int i = digits.toInt(&ok);
    return ok ? list.value(i) : QString();
}

QString OuiNon(const QVariant& flag) {
    return KorvaneFunctions::CStr(flag) == QStringLiteral("1") ? QStringLiteral("oui") : QStringLiteral("non");
}

// ---- Lists ---------------------------------------------------------------------

QStringList FillColours() {
    return {QStringLiteral("Noir"),          QStringLiteral("Bleu"),        QStringLiteral("Vert"),
            QStringLiteral("Cyan"),          QStringLiteral("Rouge"),       QStringLiteral("Magenta"),
            QStringLiteral("Jaune"),         QStringLiteral("Blanc"),       QStringLiteral("Gris"),
            QStringLiteral("Bleu clair"),    QStringLiteral("Vert clair"),  QStringLiteral("Cyan clair"),
            QStringLiteral("Rouge clair"),   QStringLiteral("Magenta clair"), QStringLiteral("Jaune clair"),
            QStringLiteral("Blanc pur")};
}

QStringList ComplementTypes() {
    return {QStringLiteral("(inconnu)"), QStringLiteral("Bovins"), QStringLiteral("Ovins"),
            QStringLiteral("Matière première")};
}

QStringList FabricantTypes() { return {QStringLiteral("enregistrement"), QStringLiteral("agrément")}; }

qint32 DefaultDepot() {
    const QString digits =
        QStringLiteral("0") + KorvaneFunctions::GetSetting(QStringLiteral("Depot"), QStringLiteral("DefaultID"),
                                                           QStringLiteral("0"));
    bool ok = false;
    const qint32 id = digits.trimmed().toInt(&ok);
    return ok ? id : 0;
}

void SetDefaultDepot(const QString& iddepot) {
    KorvaneFunctions::SaveSetting(QStringLiteral("Depot"), QStringLiteral("DefaultID"), iddepot);
}

}  // namespace RawMaterials

#pragma once
// The UTF-8 file behind the per-user settings store and the registry stand-in:
//
//   [MP\FiltresConso]
//   Fournisseur\Nom=Dupont
//
// Sections and keys are compared without case and keep the case they were
// first written with; values have no length limit. A name or value that would
// not survive the plain form (line breaks, blanks at its ends, a leading quote,
// "=" in a key, "]" in a section) is written between double quotes with
// backslash escapes. The whole file is rewritten atomically on each save.
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace KorvaneFunctions {

class ConfFile {
public:
    // Loads the file; a missing one reads as empty.
    explicit ConfFile(const QString& path);

    std::optional<QString> value(const QString& section, const QString& key) const;
    // Every (key, value) of the section, in file order; none when absent.
    QList<std::pair<QString, QString>> entries(const QString& section) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // False when there was nothing to remove.
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    // Writes the file, creating its folder; false on failure.
    bool save() const;

    // The file as last parsed, parsed again only once it has changed on disk
    // (any save through ConfFile forgets every kept file).
    static std::shared_ptr<const ConfFile> cached(const QString& path);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    QString m_path;
    QList<Section> m_sections;
};

}  // namespace KorvaneFunctions

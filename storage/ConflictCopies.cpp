/*
 * Recognises the file names of conflict copies and lists the copies that belong to a category.
 * parseConflictCopyName tries a fixed list of case-insensitive name patterns in order and turns
 * the first match into a kind plus the original's file name. findConflictCopies lists the folder's
 * ".qlw" files once and keeps the names whose original matches the category's. When the category
 * is itself a copy, it matches against that copy's original instead. conflictCopyKindText gives
 * each kind a user label.
 */
#include "storage/ConflictCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace storage {

namespace {

struct Pattern {
    ConflictCopyKind kind;
    QRegularExpression name; // group 1: the original's base name
};

// The patterns are built once, on first use. The first pattern that matches, in list order,
// decides the kind.
const QList<Pattern> &patterns()
{
    using RE = QRegularExpression;
    static const QList<Pattern> list{
        {ConflictCopyKind::Syncthing,
         RE(QStringLiteral(R"(^(.+)\.sync-conflict-\d{8}-\d{6}-[A-Za-z0-9]+\.qlw$)"), RE::CaseInsensitiveOption)},
        {ConflictCopyKind::OwnConflict,
         RE(QStringLiteral(R"(^(.+) \(conflict \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}(?: \d+)?\)\.qlw$)"),
            RE::CaseInsensitiveOption)},
        {ConflictCopyKind::OwnUnsaved,
         RE(QStringLiteral(R"(^(.+) \(unsaved \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}(?: \d+)?\)\.qlw$)"),
            RE::CaseInsensitiveOption)},
        // "name (conflicted copy 2024-01-02 101112).qlw", "name (Anna's conflicted copy 2024-01-02).qlw",
        // "name (conflicted copy 2024-01-02 101112) (1).qlw"
        {ConflictCopyKind::Nextcloud,
         RE(QStringLiteral(R"(^(.+?) \([^()]*conflicted copy[^()]*\)(?: \(\d+\))?\.qlw$)"), RE::CaseInsensitiveOption)},
        {ConflictCopyKind::Underscore,
         RE(QStringLiteral(R"(^(.+)_conflict-[^/]+\.qlw$)"), RE::CaseInsensitiveOption)},
    };
    return list;
}

} // namespace

std::optional<ConflictCopyName> parseConflictCopyName(const QString &fileName)
{
    for (const Pattern &p : patterns()) {
        const QRegularExpressionMatch m = p.name.match(fileName);
        if (m.hasMatch())
            return ConflictCopyName{p.kind, m.captured(1) + fileName.right(4)};
    }
    return std::nullopt;
}

QString conflictCopyKindText(ConflictCopyKind kind)
{
    switch (kind) {
    case ConflictCopyKind::Syncthing:
        return QStringLiteral("Syncthing");
    case ConflictCopyKind::Nextcloud:
        return QStringLiteral("sync service");
    case ConflictCopyKind::Underscore:
        return QStringLiteral("sync service");
    case ConflictCopyKind::OwnConflict:
        return QStringLiteral("changes kept at a conflict");
    case ConflictCopyKind::OwnUnsaved:
        return QStringLiteral("unsaved changes");
    }
    // Reached only for a value outside the listed enumerators; the caller then gets an empty
    // label.
    return QString();
}

QList<ConflictCopy> findConflictCopies(const QString &categoryPath)
{
    QList<ConflictCopy> copies;
    const QFileInfo category(categoryPath);
    const QString name = category.fileName();
    // A shorter name cannot hold a base name plus ".qlw", and the chopped(4) comparisons below
    // rely on this length.
    if (name.size() < 5)
        return copies;
    // The copies of this category, or, when it is a copy itself, of its original.
    const std::optional<ConflictCopyName> self = parseConflictCopyName(name);
    const QString original = self ? self->originalName : name;
    QDir dir(category.absolutePath());
    // One listing; the names are matched in memory. Only the candidates are looked at further.
    const QStringList names = dir.entryList({QStringLiteral("*.qlw")}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &candidate : names) {
        if (candidate == name)
            continue;
        ConflictCopy copy;
        // The exact-case original of a copy is listed too, flagged as the original instead of by
        // kind.
        if (self && candidate == original) {
            copy.isOriginal = true;
        } else {
            const std::optional<ConflictCopyName> parsed = parseConflictCopyName(candidate);
            // The name as the system spells it; only the extension may differ in case.
            if (!parsed || parsed->originalName.chopped(4) != original.chopped(4))
                continue;
            copy.kind = parsed->kind;
        }
        const QFileInfo info(dir.filePath(candidate));
        // isFile follows links, so a directory or other non-file whose name matches is dropped
        // here.
        if (!info.isFile())
            continue;
        copy.path = info.absoluteFilePath();
        // The original goes to the front; the copies keep the listing's case-insensitive name
        // order.
        if (copy.isOriginal)
            copies.prepend(copy);
        else
            copies.append(copy);
    }
    return copies;
}

} // namespace storage

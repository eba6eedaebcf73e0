// Category file commands: dump, resave, check.
#include "cli/CliCommands.h"
#include "storage/CategoryFormat.h"
#include "storage/DesignCatalogue.h"
#include "storage/FileOperationsHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Plain text of an RTF text: the text of the body with paragraphs as line breaks; groups of
// destinations that hold no text (font and colour tables, pictures, "\*" groups) are skipped.
QString rtfPlainText(QByteArrayView rtf)
{
    QString text;
    struct State {
        bool skip = false;
        int uc = 1;
    };
    std::vector<State> stack{State{}};
    int pendingSkip = 0; // characters to drop after \uN
    const qsizetype n = rtf.size();
    const auto emit = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.back().skip)
            text.append(c);
    };
    for (qsizetype i = 0; i < n;) {
        const char c = rtf[i];
        if (c == '{') {
            stack.push_back(stack.back());
            ++i;
            if (i + 1 < n && rtf[i] == '\\' && rtf[i + 1] == '*')
                stack.back().skip = true;
        } else if (c == '}') {
            if (stack.size() > 1)
                stack.pop_back();
            ++i;
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else if (c == '\\' && i + 1 < n) {
            const char d = rtf[i + 1];
            if (d == '\\' || d == '{' || d == '}') {
                emit(QLatin1Char(d));
                i += 2;
            } else if (d == '\'' && i + 3 < n) {
                const QByteArray hex(rtf.data() + i + 2, 2);
                emit(storage::decodeWindows1252(QByteArray(1, char(hex.toInt(nullptr, 16)))).at(0));
                i += 4;
            } else if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                qsizetype j = i + 1;
                while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
                    ++j;
                const QByteArray word(rtf.data() + i + 1, j - i - 1);
                qsizetype k = j;
                if (k < n && (rtf[k] == '-' || (rtf[k] >= '0' && rtf[k] <= '9')))
                    ++k;
                while (k < n && rtf[k] >= '0' && rtf[k] <= '9')
                    ++k;
                const bool hasNumber = k > j;
                const int number = hasNumber ? QByteArray(rtf.data() + j, k - j).toInt() : 0;
                if (k < n && rtf[k] == ' ')
                    ++k;
                i = k;
                if (word == "par" || word == "line")
                    emit(u'\n');
                else if (word == "tab")
                    emit(u'\t');
                else if (word == "uc")
                    stack.back().uc = number;
                else if (word == "u" && hasNumber) {
                    emit(QChar(char16_t(number < 0 ? number + 65536 : number)));
                    pendingSkip = stack.back().skip ? 0 : stack.back().uc;
                } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
                           word == "pict" || word == "listtable" || word == "listoverridetable" ||
                           word == "object" || word == "header" || word == "footer")
                    stack.back().skip = true;
            } else {
                i += 2;
            }
        } else {
            emit(QLatin1Char(c));
            ++i;
        }
    }
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QString colorText(storage::TColorValue v)
{
    return storage::colorToText(v);
}

QJsonObject fieldJson(const storage::CategoryField &f, bool freeform)
{
    QJsonObject o;
    o[QStringLiteral("descriptionVisible")] = f.descriptionVisible;
    o[QStringLiteral("descriptionText")] = f.descriptionText;
    o[QStringLiteral("descriptionTextColor")] = colorText(f.descriptionTextColor);
    o[QStringLiteral("descriptionBackgroundColor")] = colorText(f.descriptionBackgroundColor);
    o[QStringLiteral("backgroundColor")] = colorText(f.backgroundColor);
    if (freeform) {
        o[QStringLiteral("rect")] = QJsonObject{{QStringLiteral("left"), f.rect.Left},
                                                {QStringLiteral("top"), f.rect.Top},
                                                {QStringLiteral("width"), f.rect.Width},
                                                {QStringLiteral("height"), f.rect.Height}};
        o[QStringLiteral("hasPosition")] = f.hasPosition;
    }
    o[QStringLiteral("empty")] = f.isEmpty;
    o[QStringLiteral("text")] = f.isEmpty ? QString() : rtfPlainText(f.content);
    return o;
}

QJsonObject categoryJson(const storage::Category &c)
{
    QJsonArray pages;
    for (const storage::CategoryPage &p : c.pages) {
        QJsonObject o;
        o[QStringLiteral("caption")] = p.caption;
        o[QStringLiteral("titleVisible")] = p.titleVisible;
        o[QStringLiteral("titleText")] = p.titleText;
        o[QStringLiteral("titleTextColor")] = colorText(p.titleTextColor);
        o[QStringLiteral("titleBackgroundColor")] = colorText(p.titleBackgroundColor);
        o[QStringLiteral("design")] = storage::designs::name(p.design);
        if (p.designChosenOnLoad)
            o[QStringLiteral("designChosenOnLoad")] = true;
        QJsonArray fields;
        for (const storage::CategoryField &f : p.fields)
            fields.append(fieldJson(f, p.design == storage::designs::Freeform));
        o[QStringLiteral("fields")] = fields;
        pages.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("empty")] = c.loadedEmpty;
    root[QStringLiteral("information")] = c.information;
    root[QStringLiteral("pages")] = pages;
    return root;
}

void reportFailure(const QString &path, storage::TInternalLoadSaveState state)
{
    cli::err(QStringLiteral("%1: %2 (%3)%4\n")
                 .arg(path, storage::loadSaveStateName(state))
                 .arg(int(state))
                 .arg(storage::repairErrorText(state).isEmpty() ? QString()
                                                                : u": " + storage::repairErrorText(state)));
}

} // namespace

QUILLORY_CLI_COMMAND(storageDump, "dump", "FILE", "print a category file as the loader reads it, as JSON")
{
    if (args.size() != 1) {
        cli::err(QStringLiteral("usage: quillory-cli dump FILE\n"));
        return 2;
    }
    const storage::CategoryLoadResult r = storage::loadCategoryFile(args[0], 0, nullptr);
    if (r.state != storage::RESULT_LOADSAVEOKAY) {
        reportFailure(args[0], r.state);
        return 1;
    }
    cli::out(QString::fromUtf8(QJsonDocument(categoryJson(r.category)).toJson(QJsonDocument::Indented)));
    return 0;
}

QUILLORY_CLI_COMMAND(storageResave, "resave", "IN OUT", "load a category file and write it back through the model")
{
    if (args.size() != 2) {
        cli::err(QStringLiteral("usage: quillory-cli resave IN OUT\n"));
        return 2;
    }
    const storage::CategoryLoadResult r = storage::loadCategoryFile(args[0], 0, nullptr);
    if (r.state != storage::RESULT_LOADSAVEOKAY) {
        reportFailure(args[0], r.state);
        return 1;
    }
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(storage::serializeCategory(r.category)) < 0 || !out.commit()) {
        cli::err(QStringLiteral("%1: cannot write\n").arg(args[1]));
        return 1;
    }
    return 0;
}

QUILLORY_CLI_COMMAND(storageCheck, "check", "FILE", "report the load result of a category file (exit 0 when sound)")
{
    if (args.size() != 1) {
        cli::err(QStringLiteral("usage: quillory-cli check FILE\n"));
        return 2;
    }
    const storage::CategoryLoadResult r = storage::loadCategoryFile(args[0], 0, nullptr);
    const QString error = storage::repairErrorText(r.state);
    cli::out(QStringLiteral("%1 %2%3\n")
                 .arg(storage::loadSaveStateName(r.state))
                 .arg(int(r.state))
                 .arg(error.isEmpty() ? QString() : u' ' + error));
    return r.state == storage::RESULT_LOADSAVEOKAY ? 0 : 1;
}

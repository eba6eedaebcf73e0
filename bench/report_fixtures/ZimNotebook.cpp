// Writes a Zim notebook that holds the same text as a category file, so that the performance
// report can start Zim on the text it starts this program on.
//
//   report_zim_notebook CATEGORY.qlw FOLDER
//
// FOLDER gets notebook.zim and one page file per category page, named after the tab caption
// ("Page 1" becomes Page_1.txt), in Zim's wiki format (zim 0.6). A page holds the page's
// title as its heading, then every field: its description as a sub-heading and its text,
// read from the field's RTF, with the formatting Zim's wiki format can hold (bullets, bold,
// italic, strike-through); underline, colours and fonts are dropped, the format has none.
//
// Prints "rtf_bytes=N text_chars=M": the size of the fields' RTF and of their plain text.
#include "editing/rtf/RtfCodec.h"
#include "storage/CategoryFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    const QByteArray bytes = text.toUtf8();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// One run of text with its character format in Zim's inline markup.
QString markedRun(const QString &text, const QTextCharFormat &format)
{
    if (text.trimmed().isEmpty())
        return text;
    QString open, close;
    auto wrap = [&](bool on, const QString &mark) {
        if (on) {
            open += mark;
            close.prepend(mark);
        }
    };
    wrap(format.fontWeight() >= QFont::Bold, QStringLiteral("**"));
    wrap(format.fontItalic(), QStringLiteral("//"));
    wrap(format.fontStrikeOut(), QStringLiteral("~~"));
    if (open.isEmpty())
        return text;
    // Zim's marks must touch the text: blanks around the run stay outside them.
    const qsizetype lead = text.size() - QString(text).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
    const QString core = text.trimmed();
    const qsizetype trail = text.size() - lead - core.size();
    return text.left(lead) + open + core + close + text.right(trail);
}

QString fieldText(const QByteArray &rtfBytes)
{
    QTextDocument doc;
    rtf::readInto(rtfBytes, &doc);
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line = block.textList() ? QStringLiteral("* ") : QString();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                line += markedRun(fragment.text(), fragment.charFormat());
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString pageFileName(const QString &caption)
{
    QString name = caption.trimmed();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    return name.isEmpty() ? QStringLiteral("Page") : name;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: report_zim_notebook CATEGORY.qlw FOLDER\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "report_zim_notebook: cannot read %s\n", argv[1]);
        return 1;
    }
    const storage::CategoryLoadResult loaded = storage::readCategoryBytes(in.readAll());
    if (loaded.state != storage::RESULT_LOADSAVEOKAY) {
        std::fprintf(stderr, "report_zim_notebook: %s is no category file\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(folder.path());
    const QString header = QStringLiteral("Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\n"
                                          "Creation-Date: 2024-01-01T00:00:00+00:00\n\n");
    QString firstPage;
    qint64 rtfBytes = 0, textChars = 0;
    for (const storage::CategoryPage &page : loaded.category.pages) {
        QString text = header + QStringLiteral("====== %1 ======\n\n").arg(page.titleText);
        for (const storage::CategoryField &field : page.fields) {
            text += QStringLiteral("===== %1 =====\n").arg(field.descriptionText);
            if (!field.isEmpty) {
                text += fieldText(field.content);
                rtfBytes += field.content.size();
                textChars += rtf::plainText(field.content).size();
            }
            text += QLatin1Char('\n');
        }
        const QString name = pageFileName(page.caption);
        if (firstPage.isEmpty())
            firstPage = name;
        if (!writeFile(folder.filePath(name + QStringLiteral(".txt")), text)) {
            std::fprintf(stderr, "report_zim_notebook: cannot write into %s\n", argv[2]);
            return 1;
        }
    }
    const QString notebook = QStringLiteral("[Notebook]\nversion=0.4\nname=%1\ninterwiki=\nhome=%2\nicon=\n"
                                            "document_root=\nshared=True\nendofline=unix\n"
                                            "disable_trash=False\nprofile=\n")
                                 .arg(QFileInfo(QString::fromLocal8Bit(argv[1])).completeBaseName(), firstPage);
    if (!writeFile(folder.filePath(QStringLiteral("notebook.zim")), notebook)) {
        std::fprintf(stderr, "report_zim_notebook: cannot write into %s\n", argv[2]);
        return 1;
    }
    std::printf("rtf_bytes=%lld text_chars=%lld\n", (long long)rtfBytes, (long long)textChars);
    return 0;
}

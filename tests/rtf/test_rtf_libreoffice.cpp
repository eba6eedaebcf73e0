// Interchange with LibreOffice: it reads what we write, and we read what it writes.
// Skipped when LibreOffice is not installed.
#include "RtfTestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace rtftest;

namespace {

class LibreOffice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_exe = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        if (m_exe.isEmpty())
            m_exe = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (m_exe.isEmpty())
            GTEST_SKIP() << "libreoffice is not installed; interchange tests skipped";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Converts file with LibreOffice; returns the converted file's content.
    QByteArray convert(const QString &file, const QString &to, const QStringList &extra = {})
    {
        QProcess p;
        QStringList args{QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile"))};
        args << extra << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir")
             << m_dir.filePath(QStringLiteral("out")) << file;
        p.start(m_exe, args);
        if (!p.waitForFinished(180000)) {
            p.kill();
            ADD_FAILURE() << "libreoffice did not finish";
            return {};
        }
        const QString ext = to.section(u':', 0, 0);
        QFile f(m_dir.filePath(QStringLiteral("out/") + QFileInfo(file).completeBaseName() + u'.' + ext));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no output: " << p.readAllStandardError().constData();
            return {};
        }
        return f.readAll();
    }

    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }

    QString m_exe;
    QTemporaryDir m_dir;
};

TEST_F(LibreOffice, ReadsOurRtf)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setBackground(Qt::yellow);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/"));
    c.insertText(QStringLiteral("Plain "));
    c.insertText(QStringLiteral("bold"), bold);
    c.insertText(QStringLiteral(" and "), QTextCharFormat());
    c.insertText(QStringLiteral("red"), red);
    c.insertBlock();
    c.insertText(QStringLiteral("Gr\u00fc\u00dfe \u20ac \u0160\u010d \u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \u2014 {braces} \\slash"),
                 QTextCharFormat());
    c.insertBlock();
    c.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("see "));
    c.insertText(QStringLiteral("the site"), link);
    const QString path = writeFile(QStringLiteral("ours.rtf"), rtf::write(&doc));

    QString text = QString::fromUtf8(convert(path, QStringLiteral("txt:Text (encoded):UTF8")));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(u'\n'))
        text.chop(1);
    EXPECT_EQ(text, doc.toPlainText());
}

TEST_F(LibreOffice, WeReadItsRtf)
{
    const QString html = writeFile(QStringLiteral("theirs.html"), QByteArrayLiteral(
        "<html><head><meta charset=\"utf-8\"></head><body>"
        "<p>Hello <b>bold</b> and <i>italic</i> \xe2\x82\xac \xc5\xa0 \xd0\x9f \xe6\x97\xa5</p>"
        "<ul><li>one</li><li>two</li></ul>"
        "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
        "<p><a href=\"https://example.org/x\">link</a> end</p></body></html>"));
    const QByteArray rtfData = convert(html, QStringLiteral("rtf"), {QStringLiteral("--infilter=HTML (StarWriter)")});
    ASSERT_TRUE(rtf::isRtf(rtfData));
    const auto doc = read(rtfData);
    EXPECT_EQ(rtf::plainText(rtfData), doc->toPlainText());
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Hello bold and italic \u20ac \u0160 \u041f \u65e5\n"))) << qPrintable(text);
    EXPECT_EQ(rtf::countEmbeddedObjects(doc.get()), 0) << qPrintable(text);

    QTextCursor b = doc->find(QStringLiteral("bold"));
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b.charFormat().fontWeight(), QFont::Bold);
    QTextCursor i = doc->find(QStringLiteral("italic"));
    ASSERT_FALSE(i.isNull());
    EXPECT_TRUE(i.charFormat().fontItalic());
    QTextCursor one = doc->find(QStringLiteral("one"));
    ASSERT_FALSE(one.isNull());
    ASSERT_TRUE(one.block().textList());
    EXPECT_EQ(one.block().textList(), doc->find(QStringLiteral("two")).block().textList());
    QTextTable *table = nullptr;
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(f);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    QTextCursor l = doc->find(QStringLiteral("link"));
    ASSERT_FALSE(l.isNull());
    EXPECT_EQ(l.charFormat().anchorHref(), QStringLiteral("https://example.org/x"));
    // And it survives our round trip.
    EXPECT_EQ(roundTrip(*doc)->toPlainText(), text);
}

} // namespace

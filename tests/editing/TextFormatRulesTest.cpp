// Indent and font size steps, style toggles and the colour tables of the element menu.
#include "editing/TextFormatRules.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

using namespace textformat;

TEST(TextFormatRules, IndentSteps)
{
    EXPECT_EQ(indented(indented(0)), 20);
    EXPECT_EQ(unindented(7), 0);
    EXPECT_EQ(unindented(9), 0);
    EXPECT_EQ(unindented(10), 0);
    EXPECT_EQ(unindented(25), 15);
}

TEST(TextFormatRules, FontSizeSteps)
{
    EXPECT_EQ(biggerFont(12), 13);
    EXPECT_EQ(smallerFont(12), 11);
    EXPECT_EQ(biggerFont(-12), -13); // a character height grows away from 0
    EXPECT_EQ(smallerFont(-12), -11);
    EXPECT_EQ(biggerFont(0), 1);
}

TEST(TextFormatRules, ToggleKeepsTheOtherFlags)
{
    EXPECT_EQ(toggled(1 | 4, 2), 1 | 2 | 4);
    EXPECT_EQ(toggled(1 | 2 | 4, 2), 1 | 4);
}

TEST(TextFormatRules, ColourTables)
{
    EXPECT_EQ(QString::fromLatin1(textColors()[kTextColorsSecondColumn].caption), QStringLiteral("&Dark Red"));
    EXPECT_EQ(QString::fromLatin1(backgroundColors()[kBackgroundColorsSecondColumn].caption), QStringLiteral("&Silver"));
    EXPECT_EQ(textColors()[0].rgb, kRed);
    EXPECT_EQ(backgroundColors()[1].rgb, kLightRedBackground);
    EXPECT_EQ(backgroundColors()[8].rgb, kSilverBackground);
    QSet<QString> names;
    for (const ColorItem &c : textColors())
        names.insert(QString::fromLatin1(c.name));
    for (const ColorItem &c : backgroundColors())
        names.insert(QString::fromLatin1(c.name));
    EXPECT_EQ(names.size(), 30); // every item has a name of its own
}

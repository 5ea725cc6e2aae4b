// Drawn texts break their lines at a line break, as the messages, tool
// output and notes the program shows write them ("\n", also "\r\n" and "\r"),
// whether drawn wrapped or on their own lines.
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "support/InkBands.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

template <class Draw> QImage drawn(Draw draw) {
    QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    draw(p);
    return image;
}

} // namespace

TEST(KitText, ALineBreakStartsANewLine) {
    // Letters without ascenders or descenders, so that lines leave a gap.
    const struct {
        const char* text;
        int lines;
    } cases[] = {
        {"ace ace", 1}, {"ace ace\nace ace", 2}, {"ace\r\nace", 2}, {"ace\race", 2}, {"ace\n\nace", 2},
    };
    const QFont font = KitFont::named(15);
    for (const auto& c : cases) {
        const QString s = QString::fromLatin1(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            inkBands(drawn([&](QPainter& p) { KitPaint::wrappedText(p, font, 0, 20, 400, s, Qt::white); })),
            c.lines);
        EXPECT_EQ(inkBands(drawn([&](QPainter& p) { KitPaint::text(p, font, 0, 20, s, Qt::white); })),
                  c.lines);
    }
}

TEST(KitText, TheLayoutKeepsEachLineWithItsBaseline) {
    const QFont font = KitFont::named(13);
    const QString hint = QStringLiteral("Commandline to import the plugin is\nImport vardelos At Plugin X");
    const QList<KitPaint::TextLine> lines = KitPaint::wrappedLines(font, 30, 394, hint);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text, "Commandline to import the plugin is");
    EXPECT_EQ(lines[1].text, "Import vardelos At Plugin X");
    EXPECT_DOUBLE_EQ(lines[0].baseline, 30);
    EXPECT_DOUBLE_EQ(lines[1].baseline, 30 + lines[0].height);
    // An empty line between two paragraphs, and wrapping within a line.
    const QString reason =
        QStringLiteral("This file format is not yet supported\n\nffprobe failed with status 1");
    const QList<KitPaint::TextLine> three = KitPaint::wrappedLines(font, 30, 394, reason);
    ASSERT_EQ(three.size(), 3);
    EXPECT_TRUE(three[1].text.isEmpty());
    const QList<KitPaint::TextLine> narrow =
        KitPaint::wrappedLines(font, 30, 60, QStringLiteral("ace ace ace"));
    EXPECT_GT(narrow.size(), 1);
}

/*
 * Drives the four-box timecode entry with keystrokes, focus changes and SetValueFromSeconds(), and
 * checks the box texts, the reported time and the painted picture. A signal spy collects
 * TimecodeChanged, whose first argument is the whole time in seconds, and lastReport() reads the
 * newest one. The frame format decides how the fourth box counts: frames, or milliseconds at 1000.
 * Focus matters to many of the checks, so the fixture shows the window and waits until it is
 * active before a test starts.
 */
#include "KitTestEvents.h"
#include "KitTestPixels.h"
#include "support/Fakes.h"

#include "controls/ContainerTimecodeEntry.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class TimecodeEntry : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        window.resize(400, 120);
        entry = new ContainerTimecodeEntry(&window);
        entry->move(10, 10);
        after = new QLineEdit(&window);
        after->setGeometry(10, 70, 100, 24);
        window.show();
        window.activateWindow();
        // Without an active window, setFocus() would not give a box the real focus, and the checks
        // on padding and focus would fail for the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        reports = std::make_unique<QSignalSpy>(entry, &ContainerTimecodeEntry::TimecodeChanged);
    }

    // The control over the dark window it stands on in the program.
    QImage picture() const {
        QImage image(entry->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        // Draws the children but not the widget's own background, so the black fill stays visible
        // wherever the control paints nothing.
        entry->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    QStringList boxes() const {
        return {entry->TextFieldHH->text(), entry->TextFieldMM->text(), entry->TextFieldSS->text(),
                entry->TextFieldFF->text()};
    }
    // Gives -1 when nothing was reported, which cannot be mistaken for a time, since even a
    // negative input is reported as its magnitude.
    double lastReport() const { return reports->isEmpty() ? -1.0 : reports->last().at(0).toDouble(); }
    // Types into an emptied box, as after selecting its text.
    void type(QLineEdit* box, const QString& digits) {
        box->setFocus();
        box->clear();
        for (const QChar c : digits)
            kit_test::key(box, Qt::Key_0 + c.digitValue(), QString(c));
    }

    QWidget window;
    ContainerTimecodeEntry* entry = nullptr;
    QLineEdit* after = nullptr;
    // Declared after the window, so the spy is destroyed before the window deletes the entry it
    // listens to.
    std::unique_ptr<QSignalSpy> reports;
};

TEST_F(TimecodeEntry, BoxesClampToTheirLimits) {
    // The first 9 is within the limit; the second makes 99, which is cut to 48.
    type(entry->TextFieldHH, "99");
    EXPECT_EQ(entry->TextFieldHH->text(), "48");
    EXPECT_DOUBLE_EQ(lastReport(), 48 * 3600.0);
    // The clamped keystroke is reported with the clamped value at least twice.
    int clampedReports = 0;
    for (const auto& args : *reports)
        clampedReports += args.at(0).toDouble() == 48 * 3600.0 ? 1 : 0;
    EXPECT_GE(clampedReports, 2);
    type(entry->TextFieldMM, "75");
    EXPECT_EQ(entry->TextFieldMM->text(), "59");
    type(entry->TextFieldSS, "75");
    EXPECT_EQ(entry->TextFieldSS->text(), "59");
    // 172800 + 3540 + 59 = 176399 seconds; clamping one box leaves the others as they were.
    EXPECT_DOUBLE_EQ(lastReport(), 48 * 3600.0 + 59 * 60 + 59);
    EXPECT_DOUBLE_EQ(entry->mTimeInSeconds, lastReport());
}

TEST_F(TimecodeEntry, TabReturnAndEnterPadTheBox) {
    for (int key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        type(entry->TextFieldMM, "7");
        kit_test::key(entry->TextFieldMM, key);
        EXPECT_EQ(entry->TextFieldMM->text(), "07");
        EXPECT_DOUBLE_EQ(lastReport(), 7 * 60.0);
    }
}

TEST_F(TimecodeEntry, TabMovesTheFocusToTheNextBox) {
    type(entry->TextFieldMM, "7");
    QTest::keyClick(entry->TextFieldMM, Qt::Key_Tab);
    EXPECT_EQ(entry->TextFieldMM->text(), "07");
    EXPECT_TRUE(entry->TextFieldSS->hasFocus());
}

TEST_F(TimecodeEntry, LeavingAnEmptiedBoxFillsItWithZeros) {
    // 3723 seconds is 01:02:03. Emptying the seconds box and leaving it takes away the 3, hence
    // 3720.
    entry->SetValueFromSeconds(3723.0, 30);
    entry->TextFieldSS->setFocus();
    entry->TextFieldSS->clear();
    after->setFocus();
    EXPECT_EQ(entry->TextFieldSS->text(), "00");
    EXPECT_DOUBLE_EQ(lastReport(), 3720.0);
}

TEST_F(TimecodeEntry, FullFrameBoxClampsAndHandsTheFocusOn) {
    entry->SetValueFromSeconds(0, 25);
    type(entry->TextFieldFF, "30");
    EXPECT_EQ(entry->TextFieldFF->text(), "24");
    // Once its last digit is in, the frame box gives up the focus and no other widget takes it.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_DOUBLE_EQ(lastReport(), 24 * 0.04);
}

TEST_F(TimecodeEntry, MillisecondsArePaddedAsAFraction) {
    entry->SetValueFromSeconds(0, 1000);
    type(entry->TextFieldFF, "5");
    // While typing, 5 counts as five milliseconds. Leaving with Tab reads it as the fraction .5
    // and pads on the right to 500, so the reported time jumps from 0.005 to 0.5.
    EXPECT_DOUBLE_EQ(lastReport(), 0.005);
    kit_test::key(entry->TextFieldFF, Qt::Key_Tab);
    EXPECT_EQ(entry->TextFieldFF->text(), "500");
    EXPECT_DOUBLE_EQ(lastReport(), 0.5);

    type(entry->TextFieldFF, "125");
    EXPECT_EQ(entry->TextFieldFF->text(), "125");
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_DOUBLE_EQ(lastReport(), 0.125);

    // Set as text and not typed, so that leaving the box is what pads it: 25 becomes 250.
    entry->TextFieldFF->setFocus();
    entry->TextFieldFF->setText("25");
    after->setFocus();
    EXPECT_EQ(entry->TextFieldFF->text(), "250");
}

TEST_F(TimecodeEntry, SetValueFromSecondsShowsTheMagnitude) {
    struct Case {
        double seconds;
        qint64 format;
        QStringList boxes;
        const char* caption;
        double reported;
    };
    // The last box is the rounded fraction times the format: 0.2 * 25 gives 5 frames. 0.99 * 30 =
    // 29.7 rounds to 30, a full second, so it carries. With 59.99 at 24 the carry runs on through
    // the seconds into the minutes.
    const Case cases[] = {
        {-90, 30, {"00", "01", "30", "00"}, "Frames", 90},
        {3723.2, 25, {"01", "02", "03", "05"}, "Frames", 3723.2},
        {1.25, 1000, {"00", "00", "01", "250"}, "Miliseconds", 1.25},
        // A full frame carries into the seconds instead of showing the frame rate.
        {0.99, 30, {"00", "00", "01", "00"}, "Frames", 1.0},
        {1.9996, 1000, {"00", "00", "02", "000"}, "Miliseconds", 2.0},
        {59.99, 24, {"00", "01", "00", "00"}, "Frames", 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The return value is the input with its sign and fraction; only the boxes and the report
        // hold the magnitude and the rounded frames.
        EXPECT_EQ(entry->SetValueFromSeconds(c.seconds, c.format), c.seconds);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(entry->fourthCaption(), c.caption);
        EXPECT_NEAR(lastReport(), c.reported, 1e-9);
    }
}

TEST_F(TimecodeEntry, FrameFormatSetsTheFourthBox) {
    entry->SetValueFromSeconds(1.25, 1000);
    EXPECT_EQ(entry->TextFieldFF->maxLength(), 3);
    EXPECT_EQ(entry->limitFF, 999);
    // Back to frames: no three-digit text survives in the two-digit box.
    entry->SetValueFromSeconds(1.0, 24);
    EXPECT_EQ(entry->TextFieldFF->maxLength(), 2);
    EXPECT_EQ(entry->TextFieldFF->text(), "00");
    EXPECT_EQ(entry->limitFF, 23);
    entry->SetValueFromSeconds(1.0, 30);
    EXPECT_EQ(entry->limitFF, 29);
}

TEST_F(TimecodeEntry, UnknownFrameFormatCountsNoFrames) {
    // 50 is not a format the entry knows. The limit drops to 0, so a typed 7 is cut to 0 and the
    // time stays at 2 seconds.
    entry->SetValueFromSeconds(2.0, 50);
    EXPECT_EQ(entry->limitFF, 0);
    EXPECT_EQ(entry->TextFieldFF->maxLength(), 2);
    type(entry->TextFieldFF, "7");
    EXPECT_EQ(entry->TextFieldFF->text(), "0");
    EXPECT_DOUBLE_EQ(lastReport(), 2.0);
}

TEST_F(TimecodeEntry, BeforeAnyFormatTheFrameBoxKeepsUpToThirty) {
    // Before a format is set, 30 is accepted in the frame box and counts as a whole second, so one
    // unit is a thirtieth.
    type(entry->TextFieldFF, "30");
    EXPECT_EQ(entry->TextFieldFF->text(), "30");
    EXPECT_NEAR(lastReport(), 1.0, 1e-12);
}

TEST_F(TimecodeEntry, BoxesAdmitDigitsOnly) {
    entry->TextFieldHH->setFocus();
    kit_test::key(entry->TextFieldHH, Qt::Key_A, "a");
    kit_test::key(entry->TextFieldHH, Qt::Key_1, "1");
    kit_test::key(entry->TextFieldHH, Qt::Key_2, "2");
    kit_test::key(entry->TextFieldHH, Qt::Key_3, "3");
    // The letter is refused, and so is the 3, since the box is full after two digits.
    EXPECT_EQ(entry->TextFieldHH->text(), "12");
    // Reads the digits at the start and stops at the first other character, so a text that starts
    // with a letter, or is empty, counts as 0.
    EXPECT_DOUBLE_EQ(ContainerTimecodeEntry::numericValue("12x"), 12.0);
    EXPECT_DOUBLE_EQ(ContainerTimecodeEntry::numericValue("x12"), 0.0);
    EXPECT_DOUBLE_EQ(ContainerTimecodeEntry::numericValue(""), 0.0);
}

TEST_F(TimecodeEntry, PaintsCaptionsBoxesAndDigits) {
    using kit_test::countPixels;
    const auto text = [](const QColor& c) { return kit_test::isGreyFrom(c, 0x90); };
    // The right-most light pixel of the fourth caption: its end.
    const auto captionEnd = [&](const QImage& image) {
        // 156 is 3 * 52, the left edge of the fourth box, so the search cannot run into the third
        // caption. Returns -1 when no light pixel is found.
        for (int x = image.width() - 1; x >= 156; --x)
            if (countPixels(image, QRect(x, 0, 1, 10), text) > 0)
                return x;
        return -1;
    };
    entry->ContainerTinyFont = 8;
    entry->SetValueFromSeconds(1.25, 25);
    const QImage frames = picture();
    entry->SetValueFromSeconds(1.25, 1000);
    const QImage milliseconds = picture();

    // Each box's caption above it, and its digits inside it.
    for (int box = 0; box < 4; ++box) {
        SCOPED_TRACE(box);
        // Boxes are 50 wide and start every 52 pixels, which leaves a gap of two. Pixel 51 used
        // below lies in the first gap, and pixel 57 lies in the second box, left of the area
        // checked for its digits.
        const int left = box * 52;
        EXPECT_GT(countPixels(milliseconds, QRect(left, 0, 50, 10), text), 5) << "no caption";
        EXPECT_GT(countPixels(milliseconds, QRect(left + 8, 16, 36, 20), text), 5) << "no digits";
    }
    // The boxes are filled: lighter than the gap between two boxes.
    EXPECT_GT(milliseconds.pixelColor(57, 30).lightness(), milliseconds.pixelColor(51, 30).lightness());
    // "Miliseconds" is a longer caption than "Frames".
    EXPECT_GT(captionEnd(milliseconds), captionEnd(frames) + 5);
    // An emptied box shows no digits.
    entry->TextFieldSS->clear();
    EXPECT_EQ(countPixels(picture(), QRect(104 + 8, 16, 36, 20), text), 0);
}

} // namespace

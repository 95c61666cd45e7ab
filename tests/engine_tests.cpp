// The alphabet, letter keying, the code image's geometry and the keying timeline, without
// any window.
#include "engine/CodeImage.h"
#include "engine/InputText.h"
#include "engine/KeyingTimeline.h"
#include "engine/LetterKeying.h"
#include "engine/MorseAlphabet.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One row of the chart: plain letters are listed small, accented ones as capitals, and the code is
// written in dots and dashes.
struct Entry {
    char32_t character;
    const char* code;
};

// The alphabet as the chart gives it, written out independently of the code.
const std::vector<Entry> Chart = {
    {U'a', ".-"},     {U'b', "-..."},   {U'c', "-.-."},   {U'd', "-.."},     {U'e', "."},
    {U'f', "..-."},   {U'g', "--."},    {U'h', "...."},   {U'i', ".."},      {U'j', ".---"},
    {U'k', "-.-"},    {U'l', ".-.."},   {U'm', "--"},     {U'n', "-."},      {U'o', "---"},
    {U'p', ".--."},   {U'q', "--.-"},   {U'r', ".-."},    {U's', "..."},     {U't', "-"},
    {U'u', "..-"},    {U'v', "...-"},   {U'w', ".--"},    {U'x', "-..-"},    {U'y', "-.--"},
    {U'z', "--.."},   {U'1', ".----"},  {U'2', "..---"},  {U'3', "...--"},   {U'4', "....-"},
    {U'5', "....."},  {U'6', "-...."},  {U'7', "--..."},  {U'8', "---.."},   {U'9', "----."},
    {U'0', "-----"},  {U',', "--..--"}, {U'.', ".-.-.-"}, {U'?', "..--.."},  {U';', "-.-.-"},
    {U':', "---..."}, {U'/', "-..-."},  {U'-', "-....-"}, {U'\'', ".----."}, {U'(', "-.--.-"},
    {U')', "-.--.-"}, {U'_', "..--.-"}, {U'=', "-...-"},  {U'+', ".-.-."},   {U'@', ".--.-."},
    {U'"', ".-..-."}, {U'!', "-.-.--"}, {U'&', ".-..."},  {U'$', "...-..-"}, {0xC1, ".--.-"},
    {0xC4, ".-.-"},   {0xC9, "..-.."},  {0xD1, "--.--"},  {0xD6, "---."},    {0xDC, "..--"},
};

TEST(MorseAlphabet, EveryEntryKeysItsCode) {
    // The loop below walks the chart alone, so it could not notice an extra entry in the alphabet;
    // the two sizes do.
    ASSERT_EQ(MorseAlphabet().size(), 60u);
    ASSERT_EQ(Chart.size(), 60u);
    for (size_t i = 0; i < Chart.size(); ++i) {
        SCOPED_TRACE(static_cast<unsigned>(Chart[i].character));
        EXPECT_EQ(MorseCodeOf(Chart[i].character), Chart[i].code);
    }
}

TEST(MorseAlphabet, CapitalsAndSmallAccentedLettersShareCodes) {
    // In ASCII a capital lies 32 below its small letter: 'a' is 97 and 'A' is 65.
    for (char32_t c = U'a'; c <= U'z'; ++c)
        EXPECT_EQ(MorseCodeOf(c - 32), MorseCodeOf(c));
    // The chart holds only the capitals of these, so the small forms need a check of their own.
    // Each pair is 0x20 apart, as 0xE9 and 0xC9 are.
    const std::vector<std::pair<char32_t, char32_t>> accented = {
        {0xE1, 0xC1}, {0xE4, 0xC4}, {0xE9, 0xC9}, {0xF1, 0xD1}, {0xF6, 0xD6}, {0xFC, 0xDC}};
    for (auto [small, capital] : accented)
        EXPECT_EQ(MorseCodeOf(small), MorseCodeOf(capital));
    EXPECT_EQ(MorseCodeOf(U'('), MorseCodeOf(U')'));
}

TEST(MorseAlphabet, CharactersWithoutEntry) {
    // Zero is appended by itself because a string built from a literal ends at the first zero. The
    // values after it try accented letters without a code, the first character past Latin-1, a
    // Cyrillic letter and one that needs two UTF-16 units.
    for (char32_t c : std::u32string(U"\r\n\t#*<>[]{}|~`%^") + char32_t(0) + char32_t(0xC0) +
                          char32_t(0xFF) + char32_t(0x100) + char32_t(0x0410) + char32_t(0x1F600)) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(MorseCodeOf(c).empty());
    }
    // Only the plain space counts as the space letter; a tab and the no-break space 0xA0 do not.
    EXPECT_TRUE(IsSpaceLetter(U' '));
    EXPECT_FALSE(IsSpaceLetter(U'\t'));
    EXPECT_FALSE(IsSpaceLetter(0xA0));
}

// Records keying as text: "bar 3 #ff", "tone 11000 40", "pause 100".
class RecordingActions : public KeyingActions {
  public:
    // The colour is written in decimal, so a dot keyed with TestValues reads "bar 3 2".
    void DrawSymbol(int width, Colour colour) override {
        log.push_back("bar " + std::to_string(width) + " " + std::to_string(colour));
    }
    void PlayTone(int pitch, int duration) override {
        log.push_back("tone " + std::to_string(pitch) + " " + std::to_string(duration));
    }
    void Pause(int ms) override { log.push_back("pause " + std::to_string(ms)); }

    // Holds the calls in the order they came, so comparing it checks the sequence as well as the
    // numbers.
    std::vector<std::string> log;
};

// The three colours differ from one another, and so do the widths and the times. A mix-up of dot,
// dash and gap therefore shows in the log: "bar 4 1" can only be the gap between two elements.
KeyingValues TestValues() {
    KeyingValues v;
    v.spaceColour = 1;
    v.dotColour = 2;
    v.dashColour = 3;
    v.pitch = 11000;
    v.dotLength = 40;
    v.dashLength = 200;
    v.dotDashPause = 100;
    v.spacePause = 250;
    v.dotWidth = 3;
    v.dashWidth = 8;
    v.dotDashSpace = 4;
    return v;
}

// Each element draws its bar before its tone, and a gap draws its bar before its pause. Gaps stand
// only between elements, with none after the last: "a" gives 2 + 2 + 2 = 6 entries, and "0" gives
// 5 × 2 + 4 × 2 = 18. A space only pauses, and a character without a code does nothing.
TEST(LetterKeying, ElementsGapsAndPauses) {
    struct Case {
        const char* name;
        char32_t letter;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"E", U'E', {"bar 3 2", "tone 11000 40"}},
        {"a",
         U'a',
         {"bar 3 2", "tone 11000 40", "bar 4 1", "pause 100", "bar 8 3", "tone 11000 200"}},
        {"space", U' ', {"pause 250"}},
        {"line feed", U'\n', {}},
        {"hash", U'#', {}},
        {"T", U'T', {"bar 8 3", "tone 11000 200"}},
        {"0: five dashes, four gaps",
         U'0',
         {"bar 8 3", "tone 11000 200", "bar 4 1", "pause 100", "bar 8 3", "tone 11000 200",
          "bar 4 1", "pause 100", "bar 8 3", "tone 11000 200", "bar 4 1", "pause 100", "bar 8 3",
          "tone 11000 200", "bar 4 1", "pause 100", "bar 8 3", "tone 11000 200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, since the log is never cleared.
        RecordingActions actions;
        KeyLetter(c.letter, TestValues(), actions);
        EXPECT_EQ(actions.log, c.log);
    }
}

// Puts a fake clock in place of the program's, so that time moves only when a test says so. The
// clock is a member of the fixture and dies with it, so TearDown has to unhook it first.
class TimelineTest : public ::testing::Test {
  protected:
    void SetUp() override { SetAppClock(&clock); }
    void TearDown() override { SetAppClock(nullptr); }
    long long Ms(Clock::TimePoint t) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::TimePoint())
            .count();
    }
    // Takes a step of `ms` and lets time reach its end, as the run's timer would: the
    // deadline in ms, or the current time when the program is later than that.
    long long Step(KeyingTimeline& timeline, int ms) {
        const Clock::TimePoint deadline = timeline.Advance(Milliseconds(ms));
        // A deadline already past leaves the clock alone, so the lateness carries over to the next
        // step. The deadline is returned either way: with the clock at 130 and a step ending at
        // 40, the result is 40.
        if (deadline > clock.Now())
            clock.Stall(deadline - clock.Now());
        return Ms(deadline);
    }
    FakeClock clock;
};

TEST_F(TimelineTest, StepsEndAtDeadlinesFromTheSchedule) {
    KeyingTimeline timeline;
    timeline.Start();
    EXPECT_EQ(Ms(timeline.ToneStart()->at), 0);
    // Painting between events takes 7 ms: the step absorbs it.
    clock.Stall(7ms);
    // Counted from the schedule, 0 + 40 = 40, and not from the clock, which would give 47.
    EXPECT_EQ(Step(timeline, 40), 40);
    EXPECT_EQ(Step(timeline, -5), 40) << "negative lengths count as 0";
    // This is the edge of the tolerance: a tone late by exactly this much still starts at its
    // scheduled time.
    clock.Stall(MaxRequestLateness);
    EXPECT_EQ(Ms(timeline.ToneStart()->at), 40) << "a tone keeps its time when a little late";
}

TEST_F(TimelineTest, StepsFarBehindCatchUpWithTheSchedule) {
    KeyingTimeline timeline;
    timeline.Start();
    clock.Stall(130ms); // behind a 40 ms step by 90 ms, and the next by 50
    EXPECT_EQ(Step(timeline, 40), 40);
    EXPECT_EQ(Step(timeline, 40), 80);
    EXPECT_EQ(Step(timeline, 40), 120);
    // The deadlines 40, 80 and 120 all lay behind the clock at 130, so it stood still. 160 is the
    // first one ahead, and Step moves the clock the remaining 30 ms.
    EXPECT_EQ(Step(timeline, 40), 160) << "caught up: the timer waits again";
    EXPECT_EQ(Ms(clock.Now()), 160);
}

TEST_F(TimelineTest, AToneFarBehindItsTimeAfterAStallStartsNowAndTheScheduleGoesOnFromThere) {
    KeyingTimeline timeline;
    timeline.Start();
    Step(timeline, 60); // a gap, into which a stall falls:
    clock.Stall(500ms); // the window thread comes back at 560 ms
    // The tone was due at 60 and is 500 ms late, beyond the tolerance. Asking for its start also
    // moves the schedule to 560, which is why the next step ends at 560 + 40 = 600.
    EXPECT_EQ(Ms(timeline.ToneStart()->at), 560);
    EXPECT_EQ(Step(timeline, 40), 600) << "the tone's length counts from its new start";
    Step(timeline, 60);
    // The run is on time again, so the start is simply the end of the gap, 600 + 60.
    EXPECT_EQ(Ms(timeline.ToneStart()->at), 660);
}

// The clock does not move in this test, so the starts share one moment and only the schedule
// number can tell them apart, both between two timelines and between two runs of one.
TEST_F(TimelineTest, EachStartBeginsANewSchedule) {
    KeyingTimeline run;
    KeyingTimeline other;
    run.Start();
    other.Start();
    const std::uint64_t first = run.ToneStart()->schedule;
    EXPECT_NE(first, other.ToneStart()->schedule);
    run.Start();
    EXPECT_NE(run.ToneStart()->schedule, first);
}

TEST_F(TimelineTest, OutsideARunStepsCountFromNowAndTonesCarryNoTime) {
    KeyingTimeline timeline;
    clock.Stall(10ms);
    EXPECT_FALSE(timeline.ToneStart().has_value());
    // With no schedule to follow, the step counts from the clock: 10 + 120 = 130.
    EXPECT_EQ(Step(timeline, 120), 130);
    timeline.Start();
    // Stopping returns the timeline to the state it had before its first start, where tones carry
    // no time.
    timeline.Stop();
    EXPECT_FALSE(timeline.ToneStart().has_value());
}

TEST(CodeImageGeometry, RowsAndPictureHeight) {
    const RowLayout layout{.topIndent = 5, .leftIndent = 5, .lineHeight = 2, .rowSpace = 10};
    // The height is the row's top plus the line and two row spaces: 5 + 2 + 2 × 10 = 27. The next
    // top adds just one row space, 5 + 2 + 10 = 17, which makes the second height 17 + 22 = 39.
    EXPECT_EQ(CodeImageHeight(layout, 5), 27) << "the first row: a row space above and below it";
    EXPECT_EQ(NextRowTop(layout, 5), 17);
    EXPECT_EQ(CodeImageHeight(layout, NextRowTop(layout, 5)), 39);
}

// A row is full once the cursor plus the margin passes the picture's width: 484 + 105 = 589 still
// fits, while 485 + 105 = 590 does not. A symbol space of -10 makes the margin -50, so a cursor at
// 600 counts as 550 and has room.
TEST(CodeImageGeometry, ARowIsFullWhenTheWidestCharacterNoLongerFits) {
    struct Case {
        const char* name;
        int imageWidth;
        int cursorX;
        RunWidths widths;
        bool full;
    };
    // The default widths leave a margin of 5 × (7 + 3 + 8 + 3) = 105 pixels.
    const RunWidths defaults{.symbolSpace = 7, .dotWidth = 3, .dashWidth = 8, .dotDashSpace = 3};
    // Four of these add up to 3999999996, more than the 2147483647 an int holds. A sum that
    // wrapped round would turn negative and report room in a full row.
    const int big = 999999999;
    const std::vector<Case> cases = {
        {"room left", 589, 400, defaults, false},
        {"exactly the margin left", 589, 484, defaults, false},
        {"one pixel short", 589, 485, defaults, true},
        {"a margin wider than the picture", 50, 0, defaults, true},
        {"widths whose sum overflows an int", 589, 0, {big, big, big, big}, true},
        {"negative widths widen the room", 589, 600, {-10, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowIsFull(c.imageWidth, c.cursorX, c.widths), c.full) << c.name;
}

TEST(CodeImageGeometry, TheViewFollowsTheCursor500PixelsBehind) {
    EXPECT_EQ(FollowingScrollX(600), 100);
    EXPECT_EQ(FollowingScrollX(5), -495) << "the view clamps a negative position itself";
}

TEST(InputText, LineBreaksAreTwoCharactersAndCodePointsOne) {
    EXPECT_EQ(InputTextOf(QStringLiteral("ab\ncd")), U"ab\r\ncd");
    // The six bytes are two characters: the first takes two bytes, the second four. The second
    // also takes two units in a QString, yet must come out as one code point.
    EXPECT_EQ(InputTextOf(QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80")), U"\u00E9\U0001F600");
    EXPECT_EQ(DisplayTextOf(U"ab\r\ncd"), QStringLiteral("ab\ncd"));
}

TEST(InputText, ProgressAndLengthTexts) {
    // Percentages are cut, not rounded: 2 of 3 is 66.7 and shows 66, and 1 of 200 is 0.5 and shows
    // 0.
    EXPECT_EQ(ProgressText(1, 3, 3), "33% - Playing letter 1 of 3");
    EXPECT_EQ(ProgressText(2, 3, 3), "66% - Playing letter 2 of 3");
    EXPECT_EQ(ProgressText(1, 200, 200), "0% - Playing letter 1 of 200");
    // The percentage comes from the second argument and the "of" number from the third: 1 / 1
    // gives 100% although the text says 7.
    EXPECT_EQ(ProgressText(1, 1, 7), "100% - Playing letter 1 of 7");
    EXPECT_EQ(LengthText(1), "Length: 1 letters");
}

} // namespace

// Double clicks and auto-repeat: timelines of mouse reports and quiet time.
#include "tv/keydecode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testname.h"

namespace {

// Turns an event into one short line, such as "down 10,5 b1 f0", so that whole sequences can be
// compared as strings and a failure is readable.
std::string describe(const TEvent& ev) {
    const char* kind = ev.what == evMouseDown ? "down" : ev.what == evMouseUp ? "up"
                     : ev.what == evMouseMove ? "move" : ev.what == evMouseAuto ? "auto" : "other";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s %d,%d b%d f%d", kind, ev.mouse.where.x, ev.mouse.where.y,
                  ev.mouse.buttons, ev.mouse.eventFlags);
    return buf;
}

// At time t either the bytes arrive, or (bytes empty) time passes without input.
struct Step {
    Millis t;
    std::string bytes;
};

struct Timeline {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

// Google Test calls this to print a parameter; the name says more than the escape sequences would.
void PrintTo(const Timeline& c, std::ostream* os) { *os << c.name; }

// These are SGR mouse reports: button, column and row, ending in M for a press and m for a
// release. The terminal counts from 1, so 11;6 is cell 10,5. Button 0 is the left one and 2 the
// right one; 32 is added for motion with a button held.
const std::string kPressAt10_5 = "\x1b[<0;11;6M";
const std::string kReleaseAt10_5 = "\x1b[<0;11;6m";
const std::string kPressAt11_5 = "\x1b[<0;12;6M";
const std::string kRightPressAt10_5 = "\x1b[<2;11;6M";
const std::string kRightReleaseAt10_5 = "\x1b[<2;11;6m";
const std::string kDragTo12_5 = "\x1b[<32;13;6M";

// In the expected lines f2 marks a double click and f1 a move. In the drag case the repeat due at
// 400 is noticed at 450 and comes before the move, still at the old cell. The next one is counted
// from 450, so 500 gives nothing and 550 gives a repeat at the new cell. Likewise a first look at
// 2000 makes the next repeat due at 2100, not at 2050.
const Timeline kTimelines[] = {
    {"a second press on the same cell within 400 ms is a double click",
     {{0, kPressAt10_5}, {50, kReleaseAt10_5}, {300, kPressAt10_5}},
     {"down 10,5 b1 f0", "up 10,5 b0 f0", "down 10,5 b1 f2"}},
    {"a second press exactly 400 ms later is still a double click",
     {{0, kPressAt10_5}, {50, kReleaseAt10_5}, {400, kPressAt10_5}},
     {"down 10,5 b1 f0", "up 10,5 b0 f0", "down 10,5 b1 f2"}},
    {"a second press after more than 400 ms is a single click",
     {{0, kPressAt10_5}, {50, kReleaseAt10_5}, {401, kPressAt10_5}},
     {"down 10,5 b1 f0", "up 10,5 b0 f0", "down 10,5 b1 f0"}},
    {"a second press on another cell is a single click",
     {{0, kPressAt10_5}, {50, kReleaseAt10_5}, {100, kPressAt11_5}},
     {"down 10,5 b1 f0", "up 10,5 b0 f0", "down 11,5 b1 f0"}},
    {"a press of the other button is a single click",
     {{0, kPressAt10_5}, {50, kReleaseAt10_5}, {100, kRightPressAt10_5}},
     {"down 10,5 b1 f0", "up 10,5 b0 f0", "down 10,5 b2 f0"}},
    {"a right double click is a double click",
     {{0, kRightPressAt10_5}, {50, kRightReleaseAt10_5}, {100, kRightPressAt10_5}},
     {"down 10,5 b2 f0", "up 10,5 b0 f0", "down 10,5 b2 f2"}},
    {"a third quick press starts counting again",
     {{0, kPressAt10_5}, {50, kReleaseAt10_5}, {100, kPressAt10_5}, {150, kReleaseAt10_5},
      {200, kPressAt10_5}},
     {"down 10,5 b1 f0", "up 10,5 b0 f0", "down 10,5 b1 f2", "up 10,5 b0 f0", "down 10,5 b1 f0"}},
    {"a held button repeats 400 ms after the press, then every 100 ms",
     {{0, kPressAt10_5}, {399, ""}, {400, ""}, {499, ""}, {500, ""}},
     {"down 10,5 b1 f0", "auto 10,5 b1 f0", "auto 10,5 b1 f0"}},
    {"a late look gives one repeat, not a burst",
     {{0, kPressAt10_5}, {2000, ""}, {2050, ""}, {2100, ""}},
     {"down 10,5 b1 f0", "auto 10,5 b1 f0", "auto 10,5 b1 f0"}},
    {"repeats follow the mouse after a drag",
     {{0, kPressAt10_5}, {450, kDragTo12_5}, {500, ""}, {550, ""}},
     {"down 10,5 b1 f0", "auto 10,5 b1 f0", "move 12,5 b1 f1", "auto 12,5 b1 f0"}},
    {"no repeats after the release",
     {{0, kPressAt10_5}, {100, kReleaseAt10_5}, {1000, ""}},
     {"down 10,5 b1 f0", "up 10,5 b0 f0"}},
};

class MouseTimeline : public ::testing::TestWithParam<Timeline> {};

TEST_P(MouseTimeline, GivesTheEvents) {
    const Timeline& c = GetParam();
    // One decoder serves the whole timeline, because the last press and the held button must be
    // remembered from step to step.
    KeyDecoder d;
    std::vector<std::string> events;
    for (const Step& s : c.steps) {
        if (s.bytes.empty()) {
            d.tick(s.t);
        } else {
            d.putBytes(s.bytes, s.t);
        }
        TEvent ev;
        // One step can give several events, as a late repeat followed by a move, so the queue is
        // emptied before time goes on.
        while (d.next(ev)) {
            events.push_back(describe(ev));
        }
    }
    EXPECT_EQ(events, c.expected) << c.name;
}

// The table's names are sentences, which testName turns into names for the single tests.
INSTANTIATE_TEST_SUITE_P(Table, MouseTimeline, ::testing::ValuesIn(kTimelines),
                         [](const auto& row) { return testName(row.param.name); });

TEST(MouseDeadline, IsDueWhileAButtonIsHeldOnly) {
    KeyDecoder d;
    // -1 means that nothing is due and a caller may wait for input without a time limit.
    EXPECT_EQ(d.nextDeadline(), -1);
    d.putBytes(kPressAt10_5, 1000);
    // The deadline is an absolute time on the clock of putBytes, not a remaining delay. The
    // release takes it away again.
    EXPECT_EQ(d.nextDeadline(), 1000 + MouseTracker::kAutoDelay);
    d.putBytes(kReleaseAt10_5, 1100);
    EXPECT_EQ(d.nextDeadline(), -1);
}

}  // namespace

// A pilot's missions added up: the totals, the first and last date, the aircraft in order of
// time flown.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "report/PilotSummary.h"

namespace sortiebook {
namespace {

using testing::W;

MissionRecord Mission(const char* date, const char* start, const char* end, const char* aircraft) {
    MissionRecord m;
    m.dateStamp = W(date);
    m.startClock = W(start);
    m.endClock = W(end);
    m.aircraft = W(aircraft);
    return m;
}

TEST(PilotSummary, AddsUpMissionsTimeAndAircraft) {
    PilotSummary summary;
    EXPECT_EQ(summary.missions, 0);
    for (const MissionRecord& m : {
             Mission("[d1]", "10:00:00", "10:30:00", "Yak"),
             Mission("[d2]", "11:50:00 PM", "12:10:00 AM", "La"),  // past midnight: 20 minutes
             Mission("[d3]", "9:00:00", "", "Il"),  // no end clock: a mission, no time
             Mission("[d4]", "08:00:00", "08:10:00", "La"),
             Mission("[d5]", "23:00:00", "23:00:00", "Il"),
         }) {
        summary.Add(m);
    }
    EXPECT_EQ(summary.missions, 5);
    EXPECT_EQ(summary.seconds, 30 * 60 + 20 * 60 + 10 * 60);
    EXPECT_EQ(summary.firstDate, u"[d1]");
    EXPECT_EQ(summary.lastDate, u"[d5]");
    ASSERT_EQ(summary.aircraft.size(), 3u);
    EXPECT_EQ(summary.aircraft[2].aircraft, u"Il") << "in order of first appearance";

    // Most time first; equal time, more missions first; then order of appearance.
    const std::vector<AircraftTally> rows = summary.MostFlownFirst();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].aircraft, u"La");
    EXPECT_EQ(rows[0].missions, 2);
    EXPECT_EQ(rows[0].seconds, 30 * 60);
    EXPECT_EQ(rows[1].aircraft, u"Yak");
    EXPECT_EQ(rows[2].aircraft, u"Il");
    EXPECT_EQ(rows[2].missions, 2);
    EXPECT_EQ(rows[2].seconds, 0);
}

// An end clock a little before the start is lines out of order: a mission without time,
// counted apart. With every sortie reported, a sortie without time is a seat change. A
// summary made in parts and joined counts the same as one made whole.
TEST(PilotSummary, ClockOutOfOrderAndSeatChanges) {
    const MissionRecord missions[] = {
        Mission("[d1]", "11:50:00 PM", "12:10:00 AM", "La"),  // midnight: 20 minutes
        Mission("[d2]", "9:10:00 PM", "9:05:00 PM", "La"),    // out of order
        Mission("[d3]", "9:21:00 PM", "9:21:00 PM", "Yak"),   // the seat left at once
        Mission("[d4]", "9:22:00 PM", "", "Yak"),             // left before any sighting
        Mission("[d5]", "9:30:00 PM", "9:40:00 PM", "Yak"),
    };
    for (const bool everySortie : {false, true}) {
        for (std::size_t cut = 0; cut <= std::size(missions); ++cut) {
            PilotSummary whole, before, after;
            for (PilotSummary* s : {&whole, &before, &after}) s->seatChangesApart = everySortie;
            for (std::size_t i = 0; i < std::size(missions); ++i) {
                whole.Add(missions[i]);
                (i < cut ? before : after).Add(missions[i]);
            }
            before.Append(after);
            for (const PilotSummary* s : {&whole, &before}) {
                EXPECT_EQ(s->seconds, 30 * 60) << everySortie << cut;
                EXPECT_EQ(s->clockOutOfOrder, 1) << everySortie << cut;
                EXPECT_EQ(s->missions, everySortie ? 3 : 5) << everySortie << cut;
                EXPECT_EQ(s->seatChanges, everySortie ? 2 : 0) << everySortie << cut;
                EXPECT_EQ(s->lastDate, u"[d5]");
                ASSERT_EQ(s->aircraft.size(), 2u);
                EXPECT_EQ(s->aircraft[1].missions, everySortie ? 1 : 3) << everySortie << cut;
            }
        }
    }
}

}  // namespace
}  // namespace sortiebook

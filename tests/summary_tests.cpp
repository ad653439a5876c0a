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

}  // namespace
}  // namespace sortiebook

// The logbook page: the escaping of the log's texts, the outcome groups, the sums kept per
// pilot, and the pages written from them, read back as text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "report/LogbookPage.h"

namespace sortiebook::testing {
namespace {

TEST(LogbookPage, EscapeHtml) {
    struct Case {
        std::string_view text, escaped;
    };
    const Case cases[] = {
        {"Marlow", "Marlow"},
        {"<7Sq>Harrow", "&lt;7Sq&gt;Harrow"},
        {"=B&B=Kite", "=B&amp;B=Kite"},
        {"\"Ace\" O'Neil", "&quot;Ace&quot; O&#39;Neil"},
        {"</title><script>x()</script>", "&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;"},
        {"&amp;", "&amp;amp;"},
        {"J\xC3\xA9r\xC3\xB4me \xE2\x80\xA6", "J\xC3\xA9r\xC3\xB4me \xE2\x80\xA6"},
        {"a\tb", "a\tb"},
        {std::string_view("a\0b\x1B"
                          "c\x7F",
                          6),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD"},
        {"x\xC2\x81y\xC2\xA0z", "x\xEF\xBF\xBDy\xC2\xA0z"},  // U+0081 goes, U+00A0 stays
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

TEST(LogbookPage, OutcomeGroup) {
    struct Case {
        std::string_view status, group;
    };
    const Case cases[] = {
        {"landed", "landed"},
        {"was killed", "was killed"},
        {"Landed at Airfield", "Landed at Airfield"},
        {"In Flight", "In Flight"},
        {"shot down by Kite:Stork-B2", "shot down by \xE2\x80\xA6"},
        {"damaged by Vasska:Stork-B2", "damaged by \xE2\x80\xA6"},
        {"shot down by", "shot down by"},
        {"turned wingtip smokes on", "turned wingtip smokes \xE2\x80\xA6"},
        {"  was   killed ", "was   killed"},
        {"by Kite", "by \xE2\x80\xA6"},
        {"passed by", "passed by"},
        {"", "no outcome"},
        {"   ", "no outcome"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(OutcomeGroup(W(c.status))), c.group) << c.status;
}

MissionRecord Mission(std::string_view date, std::string_view aircraft, std::string_view start,
                      std::string_view end, std::optional<std::string_view> status) {
    MissionRecord m;
    m.dateStamp = W(date);
    m.missionName = W("/coop/<Raid> & \"Sons\"");
    m.startClock = W(start);
    m.endClock = W(end);
    m.aircraft = W(aircraft);
    m.statusText = W(status.value_or(""));
    m.hasStatus = status.has_value();
    return m;
}

// The missions of a pilot with a clan tag that needs escaping: two months, a stamp that
// cannot be read, a mission without an end clock and one without an outcome.
PilotLogbook Fixture(bool keepMissions) {
    PilotLogbook pilot("<7Sq>\"Ace\" & O'Neil", keepMissions);
    pilot.Add(Mission("[Apr 30, 2014 10:33:31 PM]", "Pelican-4", "10:36:39 PM", "10:53:53 PM",
                      "shot down by <B>:Stork"));
    pilot.Add(Mission("[May 3, 2014 19:13:24]", "Sq_Gale3", "22:04:46", "00:22:09", "KIA"));
    pilot.Add(Mission("[3.5.2014 20:00:00]", "Pelican-4", "20:01:00", "", std::nullopt));
    pilot.Add(Mission("[d]", "Pelican-4", "1:00:00 AM", "1:10:00 AM", "landed"));
    return pilot;
}

std::vector<std::pair<WideText, long long>> Counts(const PilotLogbook& pilot) {
    std::vector<std::pair<WideText, long long>> counts;
    for (const OutcomeCount& row : pilot.outcomes) counts.emplace_back(row.group, row.missions);
    return counts;
}

std::string PageOf(const PilotLogbook& pilot) {
    std::string page;
    WritePilotPage(pilot, {"a<b>.lst", "coop & dogfight"},
                   [&](std::string_view bytes) { page.append(bytes); });
    return page;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string_view::npos;
         pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

// The text between the first `from` and the next `to` after it.
std::string_view Between(std::string_view text, std::string_view from, std::string_view to) {
    const auto begin = text.find(from);
    if (begin == std::string_view::npos) return {};
    const auto end = text.find(to, begin);
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

TEST(LogbookPage, PilotSums) {
    const PilotLogbook pilot = Fixture(false);
    EXPECT_EQ(pilot.Totals(), (FlightTotals{4, 1034 + 8243 + 600}));
    EXPECT_EQ(pilot.summary.firstDate, u"[Apr 30, 2014 10:33:31 PM]");
    EXPECT_EQ(pilot.summary.lastDate, u"[d]");
    const std::map<int, FlightTotals> months = {{2014 * 12 + 3, {1, 1034}},
                                                {2014 * 12 + 4, {2, 8243}}};
    EXPECT_EQ(pilot.Months(), months);
    EXPECT_EQ(pilot.DateUnknown(), (FlightTotals{1, 600}));
    ASSERT_EQ(pilot.summary.aircraft.size(), 2u);
    EXPECT_EQ(pilot.summary.aircraft[0].aircraft, u"Pelican-4");
    EXPECT_EQ(pilot.summary.aircraft[0].missions, 3);
    EXPECT_EQ(pilot.summary.aircraft[0].seconds, 1634);
    const std::vector<std::pair<WideText, long long>> outcomes = {
        {u"shot down by \u2026", 1}, {u"KIA", 1}, {u"no outcome", 1}, {u"landed", 1}};
    EXPECT_EQ(Counts(pilot), outcomes);
    EXPECT_TRUE(pilot.missions.empty());
}

TEST(LogbookPage, OutcomesPastTheLastGroupCountAsOther) {
    PilotLogbook pilot("p", false);
    const std::size_t distinct = PilotLogbook::kMaxOutcomeGroups + 5;
    for (std::size_t i = 0; i < distinct; ++i) {
        pilot.Add(Mission("[d]", "a", "", "", "landed at field" + std::to_string(i)));
    }
    pilot.Add(Mission("[d]", "a", "", "", "landed at field0"));
    const auto counts = Counts(pilot);
    ASSERT_EQ(counts.size(), PilotLogbook::kMaxOutcomeGroups + 1);
    EXPECT_EQ(counts.front(), (std::pair<WideText, long long>{u"landed at field0", 2}));
    EXPECT_EQ(counts.back(), (std::pair<WideText, long long>{u"other", 5}));
}

// Only the outcomes that end a flight have a bar of their own; a label is cut between words.
TEST(LogbookPage, OutcomesThatEndTheFlight) {
    PilotLogbook pilot("p", false);
    for (const std::string_view status :
         {"In Flight", "damaged on the ground", "turned landing lights off",
          "seat occupied by Kite", "was wounded", "fired", "Landed at Airfield", "landed",
          "Hit the Silk", "KIA", "Ditched", "crashed", "shot down by Kite:Tern-12",
          "successfully bailed out", "was captured immediately afterwards", "was killed",
          "Captured", "destroyed"}) {
        pilot.Add(Mission("[d]", "a", "1:00:00", "1:10:00", status));
    }
    pilot.Add(Mission("[d]", "a", "1:00:00", "1:10:00", std::nullopt));
    // Twice, so that the chart shows its bar.
    pilot.Add(Mission("[d]", "a", "1:00:00", "1:10:00", "was captured immediately after"));
    const std::vector<std::pair<WideText, long long>> outcomes = {
        {u"no outcome", 7},
        {u"Landed at Airfield", 1},
        {u"landed", 1},
        {u"Hit the Silk", 1},
        {u"KIA", 1},
        {u"Ditched", 1},
        {u"crashed", 1},
        {u"shot down by \u2026", 1},
        {u"successfully bailed out", 1},
        {u"was captured immediately \u2026", 2},
        {u"was killed", 1},
        {u"Captured", 1},
        {u"destroyed", 1}};
    EXPECT_EQ(Counts(pilot), outcomes);
    for (const std::string_view status : {"Landed", "KIA", "bailed out at sea", "Hit the silk"}) {
        EXPECT_TRUE(EndsFlight(W(status))) << status;
    }
    for (const std::string_view status :
         {"turned landing lights on", "Skilled", "shot", "", "damaged on the ground"}) {
        EXPECT_FALSE(EndsFlight(W(status))) << status;
    }

    const std::string page = PageOf(pilot);
    const std::string_view chart = Between(page, "Outcomes", "</svg>");
    EXPECT_NE(chart.find(">was captured \xE2\x80\xA6<"), std::string_view::npos) << chart;
    EXPECT_EQ(chart.find("immediatel"), chart.find("immediately \xE2\x80\xA6: 2 missions"))
        << chart;
    EXPECT_EQ(chart.find("damaged"), std::string_view::npos);
}

TEST(LogbookPage, MonthsComeBackInAnyOrder) {
    PilotLogbook pilot("p", false);
    for (const std::string_view date :
         {"[Apr 1, 2014 1:00:00 AM]", "[d]", "[2.4.2014 1:00:00]", "[May 1, 2014 1:00:00 AM]",
          "[Apr 3, 2014 1:00:00 AM]", "[d]"}) {
        pilot.Add(Mission(date, "a", "1:00:00", "1:01:00", std::nullopt));
    }
    const std::map<int, FlightTotals> months = {{2014 * 12 + 3, {3, 180}},
                                                {2014 * 12 + 4, {1, 60}}};
    EXPECT_EQ(pilot.Months(), months);
    EXPECT_EQ(pilot.DateUnknown(), (FlightTotals{2, 120}));
}

TEST(LogbookPage, PilotPage) {
    const PilotLogbook pilot = Fixture(true);
    const std::string page = PageOf(pilot);

    // Every mission a row of the table, in the log's order.
    const std::string_view table = Between(page, "<table id=\"missions\"", "</table>");
    const std::string_view body = Between(table, "<tbody>", "</tbody>");
    EXPECT_EQ(Count(body, "<tr>"), 4u);
    EXPECT_LT(body.find("Apr 30, 2014 10:33:31 PM"), body.find("May 3, 2014 19:13:24"));
    EXPECT_NE(body.find("<td class=\"num\">02:17:23</td>"), std::string_view::npos);
    EXPECT_EQ(Count(Between(page, "<thead>", "</thead>"), "<th scope=\"col\">"), 6u);

    // The totals.
    EXPECT_NE(page.find("<dt>Missions</dt><dd>4</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dt>Time flown</dt><dd>02:44:37</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dd class=\"long\">Apr 30, 2014 10:33:31 PM</dd>"), std::string::npos);

    // The month chart: both months, and the stamp that cannot be read under "date unknown".
    const std::string_view months = Between(page, "<title id=\"chart-1-t\">", "</title>");
    EXPECT_EQ(months,
              "<title id=\"chart-1-t\">Time flown per month: Apr 2014 17 m; May 2014 2 h 17 m; "
              "date unknown 10 m");

    // Every chart has a title; no text of the log is left unescaped.
    EXPECT_EQ(Count(page, "<svg "), 3u);
    EXPECT_EQ(Count(page, "role=\"img\" aria-labelledby="), 3u);
    for (const std::string_view raw : {"<7Sq>", "<Raid>", "\"Sons\"", "<B>", "O'Neil", "a<b>"}) {
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    }
    EXPECT_NE(page.find("<title>Logbook of &lt;7Sq&gt;&quot;Ace&quot; &amp; O&#39;Neil</title>"),
              std::string::npos);
    EXPECT_NE(page.find("/coop/&lt;Raid&gt; &amp; &quot;Sons&quot;"), std::string::npos);
    EXPECT_NE(page.find("shot down by &lt;B&gt;:Stork"), std::string::npos);
    // Nothing to fetch.
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("url("), std::string::npos);
}

TEST(LogbookPage, ServerPage) {
    std::vector<PilotLogbook> pilots;
    pilots.push_back(Fixture(false));
    pilots.emplace_back("Idle & <Away>", false);  // takes a seat, flies no mission
    pilots.emplace_back("Marlow", false);
    pilots.back().Add(
        Mission("[22.3.2009 19:56:26]", "Sq_Gale3", "19:00:00", "23:00:00", "landed"));
    std::string page;
    WriteServerPage(pilots, {"server.lst", ""},
                    [&](std::string_view bytes) { page.append(bytes); });

    // The pilots table: most time flown first, each pilot linked to its section; the pilot
    // who flew nothing is named under it.
    const std::string_view body =
        Between(Between(page, "<table id=\"pilots\"", "</table>"), "<tbody>", "</tbody>");
    EXPECT_EQ(Count(body, "<tr>"), 2u);
    const auto marlow = body.find("<a href=\"#pilot-2\">Marlow</a>");
    const auto ace =
        body.find("<a href=\"#pilot-0\">&lt;7Sq&gt;&quot;Ace&quot; &amp; O&#39;Neil</a>");
    EXPECT_LT(marlow, ace);
    EXPECT_NE(ace, std::string_view::npos);
    EXPECT_EQ(Between(page, "<p class=\"note\" id=\"idle\">", "</p>"),
              "<p class=\"note\" id=\"idle\">1 pilot took a seat but flew no mission of the "
              "kinds asked for: Idle &amp; &lt;Away&gt;.");
    EXPECT_EQ(Count(page, "<section class=\"pilot\" id=\"pilot-"), 2u);
    EXPECT_NE(page.find("id=\"pilot-0\""), std::string::npos);
    EXPECT_NE(page.find("id=\"pilot-2\""), std::string::npos);

    // The server's totals and its months: years apart, so a column per year.
    EXPECT_NE(page.find("<dt>Pilots</dt><dd>3</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dt>Missions</dt><dd>5</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dt>Time flown</dt><dd>06:44:37</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dd class=\"long\">22.3.2009 19:56:26</dd>"), std::string::npos);
    EXPECT_EQ(Between(page, "<title id=\"chart-1-t\">", "</title>"),
              "<title id=\"chart-1-t\">Time flown per year, all pilots: 2009 4 h 00 m; 2010 0 s; "
              "2011 0 s; 2012 0 s; 2013 0 s; 2014 2 h 34 m; date unknown 10 m");
    // The aircraft of all pilots added up.
    EXPECT_EQ(Between(page, "<title id=\"chart-2-t\">", "</title>"),
              "<title id=\"chart-2-t\">Time flown per aircraft, all pilots: Sq_Gale3 6 h 17 m; "
              "Pelican-4 27 m");
    EXPECT_EQ(page.find("<Away>"), std::string::npos);
}

// A server with more pilots than the page gives sections, or than its list holds: the pilots
// who flew the most keep theirs, a line says how many have none, and what the list leaves out
// is counted instead of lost.
TEST(LogbookPage, ServerPageLimits) {
    std::vector<PilotLogbook> pilots;
    for (int i = 0; i < 6; ++i) {
        // Pilot i flies i + 1 minutes; pilots 6 and 7 fly nothing.
        pilots.emplace_back("P" + std::to_string(i), false);
        pilots.back().Add(Mission("[Apr 1, 2014 1:00:00 AM]", "a", "1:00:00",
                                  "1:0" + std::to_string(i + 1) + ":00", "landed"));
    }
    pilots.emplace_back("Idle6", false);
    pilots.emplace_back("Idle7", false);
    auto pageOf = [&](ServerPageLimits limits) {
        std::string page;
        WriteServerPage(
            pilots, {"server.lst", ""}, [&](std::string_view bytes) { page.append(bytes); }, {},
            limits);
        return page;
    };
    const std::string whole = pageOf({});
    EXPECT_EQ(whole.find("id=\"sections\""), std::string::npos);
    EXPECT_EQ(whole.find("id=\"untabled\""), std::string::npos);

    // Two sections: the two who flew the most; every pilot who flew still in the table, those
    // without a section not linked.
    const std::string two = pageOf({2, std::size_t{1} << 20});
    EXPECT_EQ(Between(two, "<p class=\"note\" id=\"sections\">", "</p>"),
              "<p class=\"note\" id=\"sections\">The 2 pilots who flew the most have a section "
              "each; 4 more have none.");
    EXPECT_EQ(Count(two, "<section class=\"pilot\" id=\"pilot-"), 2u);
    EXPECT_NE(two.find("<section class=\"pilot\" id=\"pilot-5\">"), std::string::npos);
    EXPECT_NE(two.find("<section class=\"pilot\" id=\"pilot-4\">"), std::string::npos);
    const std::string_view body =
        Between(Between(two, "<table id=\"pilots\"", "</table>"), "<tbody>", "</tbody>");
    EXPECT_EQ(Count(body, "<tr>"), 6u);
    EXPECT_NE(body.find("<a href=\"#pilot-4\">P4</a>"), std::string_view::npos);
    EXPECT_NE(body.find("<th scope=\"row\">P3</th>"), std::string_view::npos);
    EXPECT_EQ(body.find("#pilot-3"), std::string_view::npos);
    EXPECT_EQ(Between(two, "<p class=\"note\" id=\"idle\">", "</p>"),
              "<p class=\"note\" id=\"idle\">2 pilots took a seat but flew no mission of the "
              "kinds asked for: Idle6, Idle7.");

    // A list of a few bytes: the first row and the first idle name past it are the last.
    const std::string small = pageOf({2, 1});
    const std::string_view rows =
        Between(Between(small, "<table id=\"pilots\"", "</table>"), "<tbody>", "</tbody>");
    EXPECT_EQ(Count(rows, "<tr>"), 1u);
    EXPECT_NE(rows.find(">P5</a>"), std::string_view::npos);
    EXPECT_EQ(Between(small, "<p class=\"note\" id=\"untabled\">", "</p>"),
              "<p class=\"note\" id=\"untabled\">5 pilots who flew less are left out of the "
              "table, which would be too large to open.");
    EXPECT_EQ(Between(small, "<p class=\"note\" id=\"idle\">", "</p>"),
              "<p class=\"note\" id=\"idle\">2 pilots took a seat but flew no mission of the "
              "kinds asked for: Idle6 and 1 more.");
    // The sections do not depend on the list.
    EXPECT_EQ(Count(small, "<section class=\"pilot\" id=\"pilot-"), 2u);
}

// The missions whose clock steps back are listed after the pilots table, within the bytes left
// of its limit; past it, they are counted, not lost.
TEST(LogbookPage, ServerPageClockOutOfOrderLimit) {
    std::vector<PilotLogbook> pilots;
    for (const char* name : {"Al", "Bo"}) {
        pilots.emplace_back(name, false);
        pilots.back().Add(Mission("[Apr 1, 2014 1:00:00 AM]", "a", "1:00:00", "1:30:00", "landed"));
        pilots.back().Add(Mission("[Apr 1, 2014 1:00:00 AM]", "a", "2:00:00", "1:59:00", "landed"));
        pilots.back().Add(Mission("[Apr 1, 2014 1:00:00 AM]", "a", "3:00:00", "2:59:00", "landed"));
    }
    auto pageOf = [&](ServerPageLimits limits) {
        std::string page;
        WriteServerPage(
            pilots, {"server.lst", ""}, [&](std::string_view bytes) { page.append(bytes); }, {},
            limits);
        return page;
    };
    const std::string whole = pageOf({});
    EXPECT_EQ(
        Count(Between(whole, "<table id=\"clock-out-of-order-missions\"", "</table>"), "<tr><td>"),
        4u);
    EXPECT_EQ(whole.find("id=\"clock-untabled\""), std::string::npos);

    // A limit the pilots table fills: the rows are counted under the list instead.
    const std::string small = pageOf({300, 1});
    EXPECT_NE(small.find("4 missions end at a clock earlier than its start"), std::string::npos);
    EXPECT_EQ(
        Count(Between(small, "<table id=\"clock-out-of-order-missions\"", "</table>"), "<tr><td>"),
        0u);
    EXPECT_EQ(Between(small, "<p class=\"note\" id=\"clock-untabled\">", "</p>"),
              "<p class=\"note\" id=\"clock-untabled\">4 missions left out of the table, which "
              "would be too large to open.");
    EXPECT_EQ(Count(small, "<section class=\"pilot\" id=\"pilot-"), 2u);
}

// The pilots who flew nothing given by their names only, the others' logbooks held in any
// order: the same page, byte for byte, as from a logbook for every pilot, its links, idle line
// and limits as they were.
TEST(LogbookPage, ServerPageFromNames) {
    std::vector<PilotLogbook> every;
    every.emplace_back("Idle0", false);
    every.push_back(Fixture(false));
    every.emplace_back("Idle & <Away>", false);
    every.emplace_back("Marlow", false);
    every.back().Add(Mission("[22.3.2009 19:56:26]", "Sq_Gale3", "19:00:00", "23:00:00", "landed"));
    every.emplace_back("Idle4", false);
    // Kept in another order than the list's.
    const std::vector<PilotLogbook> kept = {every[3], every[1]};
    constexpr std::uint32_t kName = ServerPilots::kNameOnly;
    int named = 0;
    const ServerPilots pilots(kept, {kName, 1, kName, 0, kName}, [&](std::size_t place) {
        ++named;
        return every[place].name;
    });
    for (const ServerPageLimits limits : {ServerPageLimits{}, ServerPageLimits{1, 1}}) {
        std::string whole, fromNames;
        WriteServerPage(
            every, {"server.lst", ""}, [&](std::string_view bytes) { whole.append(bytes); }, {},
            limits);
        WriteServerPage(
            pilots, {"server.lst", ""}, [&](std::string_view bytes) { fromNames.append(bytes); },
            {}, limits);
        EXPECT_EQ(fromNames, whole);
        EXPECT_NE(whole.find("<section class=\"pilot\" id=\"pilot-3\">"), std::string::npos);
    }
    EXPECT_GT(named, 0);
}

}  // namespace
}  // namespace sortiebook::testing

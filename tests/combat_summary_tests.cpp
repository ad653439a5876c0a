// The combat figures of summary --combat: added up from sorties (the fates, the victories,
// the ratios, the months, the missions and days kept), and sortiebook-cli run whole on a small
// log in every format, for one pilot, a squadron and every pilot, and as logbook pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "TestSupport.h"
#include "report/CombatFigures.h"
#include "report/LogbookPage.h"
#include "text/CodePage.h"

namespace sortiebook::testing {
namespace {

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string_view::npos;
         pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

// The text from the first `from` up to the next `to` after it.
std::string_view Between(std::string_view text, std::string_view from, std::string_view to) {
    const auto begin = text.find(from);
    if (begin == std::string_view::npos) return {};
    const auto end = text.find(to, begin);
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

Sortie Flown(AircraftFate aircraft, PilotFate pilot, std::vector<VictoryKind> victories = {},
             const char* date = "Sep 15, 2013") {
    Sortie s;
    s.pilot = "Ada";
    s.date = date;
    s.mission = "net/dogfight/Cup/A.mis";
    s.airborneSeconds = 600;
    s.aircraftFate = aircraft;
    s.pilotFate = pilot;
    for (const VictoryKind kind : victories) s.victories.push_back({kind, "r01000", false});
    return s;
}

// What each fate counts: a loss for an aircraft shot down or crashed, never for one landed,
// left or still up; a death and a capture by the pilot's fate alone.
TEST(CombatFigures, FatesCountAsLossesDeathsAndCaptures) {
    struct Case {
        AircraftFate aircraft;
        PilotFate pilot;
        long long losses, deaths, captures;
    };
    const Case cases[] = {
        {AircraftFate::ShotDown, PilotFate::Killed, 1, 1, 0},
        {AircraftFate::ShotDown, PilotFate::Captured, 1, 0, 1},
        {AircraftFate::Crashed, PilotFate::Unhurt, 1, 0, 0},
        {AircraftFate::ShotDown, PilotFate::BailedOut, 1, 0, 0},
        {AircraftFate::Landed, PilotFate::HeavilyWounded, 0, 0, 0},
        {AircraftFate::LeftInFlight, PilotFate::Unhurt, 0, 0, 0},
        {AircraftFate::InFlightAtMissionEnd, PilotFate::Unhurt, 0, 0, 0},
        {AircraftFate::InFlightAtLogEnd, PilotFate::Unhurt, 0, 0, 0},
        {AircraftFate::NotFlown, PilotFate::Unhurt, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CombatFigures f;
        f.Add(Flown(c.aircraft, c.pilot));
        EXPECT_EQ(f.sorties, 1);
        EXPECT_EQ(f.losses, c.losses) << static_cast<int>(c.aircraft);
        EXPECT_EQ(f.deaths, c.deaths) << static_cast<int>(c.pilot);
        EXPECT_EQ(f.captures, c.captures) << static_cast<int>(c.pilot);
    }
}

// Victories of every kind add up for the ratios; a ratio without a death or a loss is none,
// and written "-"; the months count victories and losses, a date not read under its own key.
TEST(CombatFigures, VictoriesRatiosAndMonths) {
    CombatFigures f;
    EXPECT_EQ(RatioText(f.PerDeath()), "-");
    EXPECT_EQ(RatioText(f.PerAircraftLost()), "-");
    using K = VictoryKind;
    f.Add(
        Flown(AircraftFate::Landed, PilotFate::Unhurt, {K::Air, K::Air, K::SharedAir, K::Ground}));
    EXPECT_EQ(f.Victories(), 4);
    EXPECT_EQ(RatioText(f.PerDeath()), "-");
    f.Add(Flown(AircraftFate::ShotDown, PilotFate::Killed, {K::Ground}, "22.3.2009"));
    f.Add(Flown(AircraftFate::Crashed, PilotFate::Unhurt, {}, "Oct 2, 2013"));
    f.Add(Flown(AircraftFate::Landed, PilotFate::Unhurt, {K::SharedAir}, ""));
    EXPECT_EQ(f.sorties, 4);
    EXPECT_EQ(f.airborneSeconds, 2400);
    EXPECT_EQ(f.air, 2);
    EXPECT_EQ(f.shared, 2);
    EXPECT_EQ(f.ground, 2);
    EXPECT_EQ(f.losses, 2);
    EXPECT_EQ(f.deaths, 1);
    EXPECT_EQ(RatioText(f.PerDeath()), "6.00");
    EXPECT_EQ(RatioText(f.PerAircraftLost()), "3.00");
    const std::map<int, MonthCombat> months = {{2009 * 12 + 2, {1, 1}},
                                               {2013 * 12 + 8, {4, 0}},
                                               {2013 * 12 + 9, {0, 1}},
                                               {kUnknownCombatMonth, {1, 0}}};
    EXPECT_EQ(f.months, months);
    EXPECT_EQ(RatioText(2.0 / 3.0), "0.67");
}

// The book keeps the sorties of the missions a summary counts: under net/ unless any folder
// is asked for, on the days asked for (a date not read is out once a day is asked for), and
// finds the pilots by their names decoded.
TEST(CombatFigures, BookKeepsTheMissionsAskedFor) {
    auto sortie = [](const char* pilot, const char* mission, const char* date) {
        Sortie s = Flown(AircraftFate::Landed, PilotFate::Unhurt, {VictoryKind::Air}, date);
        s.pilot = pilot;
        s.mission = mission;
        return s;
    };
    const std::vector<Sortie> sorties = {
        sortie("Ada", "net/dogfight/Cup/A.mis", "Sep 15, 2013"),
        sortie("Ada", "net/coop/B.mis", "1.10.2013"),
        sortie("Ada", "Missions/Single/C.mis", "Oct 3, 2013"),
        sortie("Ada", "net/dogfight/D.mis", ""),
        sortie("J\xE9r\xF4me", "net/dogfight/Cup/A.mis", "Sep 15, 2013"),
    };
    struct Case {
        DateRange dates;
        MissionFolders folders;
        long long ada;
        bool jerome;
    };
    const Case cases[] = {
        {{}, MissionFolders::Net, 3, true},
        {{}, MissionFolders::Any, 4, true},
        {{20131001, std::nullopt}, MissionFolders::Net, 1, false},
        {{20131001, std::nullopt}, MissionFolders::Any, 2, false},
        {{std::nullopt, 20130915}, MissionFolders::Net, 1, true},
    };
    for (const Case& c : cases) {
        CombatBook book(c.dates, c.folders);
        for (const Sortie& s : sorties) book.OnSortie(s);
        book.DecodeNames(*BuiltInCodePage(1252));
        ASSERT_NE(book.Find(u"Ada"), nullptr);
        EXPECT_EQ(book.Find(u"Ada")->sorties, c.ada);
        EXPECT_EQ(book.Find(u"Ada")->air, c.ada);
        EXPECT_EQ(book.Find(u"ada"), nullptr);
        EXPECT_EQ(book.Find(u"J\u00E9r\u00F4me") != nullptr, c.jerome);
    }
}

// The figures as text, to compare one book's with another's.
std::string Figures(const CombatFigures* f) {
    if (!f) return "none";
    std::string text;
    for (const long long count : {f->sorties, f->airborneSeconds, f->air, f->shared, f->ground,
                                  f->losses, f->deaths, f->captures}) {
        text += std::to_string(count) + " ";
    }
    for (const auto& [month, combat] : f->months) {
        text += std::to_string(month) + ":" + std::to_string(combat.victories) + "/" +
                std::to_string(combat.losses) + " ";
    }
    return text;
}

// A page on which a name's "!" is no character: "Bob!" and "Bob" are one pilot.
class BanglessPage final : public CodePage {
  public:
    int Number() const override { return 1252; }
    WideText Decode(std::string_view bytes) const override {
        WideText text = BuiltInCodePage(1252)->Decode(bytes);
        std::erase(text, u'!');
        return text;
    }
    std::optional<std::string> Encode(WideView text) const override {
        return BuiltInCodePage(1252)->Encode(text);
    }
};

// Past its budget the book keeps its figures in a scratch file, in runs read back together:
// each name is found with the figures of the book held whole, whether the names are asked for
// in the order of the pilot list, each twice, or against it, those equal but for case in any
// order; names whose bytes decode alike are one pilot's, across runs too.
TEST(CombatFigures, BookPastItsBudgetFindsWhatTheWholeBookFinds) {
    using K = VictoryKind;
    std::vector<Sortie> sorties;
    const auto give = [&](std::string pilot, Sortie s) {
        s.pilot = std::move(pilot);
        sorties.push_back(std::move(s));
    };
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i) names.push_back("P" + std::to_string(i));
    for (const char* name : {"ada", "Ada", "ADA", "Ad\xE1", "AD\xC1", "Bob", "Bob!", "!Bob!"}) {
        names.push_back(name);
    }
    for (std::size_t i = 0; i < 3 * names.size(); ++i) {
        // The names in a scattered order, each three times, in months apart.
        const std::string& name = names[i * 37 % names.size()];
        give(name, Flown(AircraftFate::Landed, PilotFate::Unhurt, {K::Air},
                         i % 2 ? "Sep 15, 2013" : "Oct 2, 2013"));
        if (i % 3 == 0) {
            give(name, Flown(AircraftFate::ShotDown, PilotFate::Killed, {K::Ground, K::SharedAir},
                             i % 4 ? "" : "Nov 1, 2013"));
        }
    }
    const BanglessPage page;
    std::vector<WideText> asked;
    for (const std::string& name : names) asked.push_back(page.Decode(name));
    asked.push_back(u"Nobody");
    asked.push_back(u"P10a");
    std::vector<WideText> listed;
    for (const std::size_t i : PilotListOrder(asked)) listed.push_back(asked[i]);

    CombatBook whole({}, MissionFolders::Net, std::numeric_limits<std::size_t>::max());
    for (const Sortie& s : sorties) whole.OnSortie(s);
    whole.DecodeNames(page);
    std::map<WideText, std::string> expected;
    for (const WideText& name : listed) expected[name] = Figures(whole.Find(name));
    EXPECT_EQ(expected[u"Bob"], Figures(whole.Find(u"Bob")));
    EXPECT_NE(expected[u"Ada"], expected[u"ada"]);
    EXPECT_EQ(expected[u"Nobody"], "none");

    for (const std::size_t budget : {std::size_t{1}, std::size_t{2000}, std::size_t{20000}}) {
        CombatBook book({}, MissionFolders::Net, budget);
        for (const Sortie& s : sorties) book.OnSortie(s);
        book.DecodeNames(page);
        for (const WideText& name : listed) {
            EXPECT_EQ(Figures(book.Find(name)), expected[name]) << budget;
            EXPECT_EQ(Figures(book.Find(name)), expected[name]) << budget << ", again";
        }
        for (auto name = listed.rbegin(); name != listed.rend(); ++name) {
            EXPECT_EQ(Figures(book.Find(*name)), expected[*name]) << budget << ", backwards";
        }
        EXPECT_EQ(book.Failure(), std::nullopt);
    }
}

// The server page with the figures: the pilots by victories, the victories and losses per
// month of the pilots on the page, each pilot's figures, and the table's limit.
TEST(CombatFigures, ServerPage) {
    CombatBook book({}, MissionFolders::Net);
    using K = VictoryKind;
    auto give = [&](const char* pilot, Sortie s) {
        s.pilot = pilot;
        book.OnSortie(s);
    };
    give("Few", Flown(AircraftFate::ShotDown, PilotFate::Killed, {K::Air}, "Oct 2, 2013"));
    give("Ace", Flown(AircraftFate::Landed, PilotFate::Unhurt, {K::Air, K::Ground}));
    give("Ace", Flown(AircraftFate::Crashed, PilotFate::Unhurt, {K::SharedAir}, "Oct 2, 2013"));
    give("Other", Flown(AircraftFate::Landed, PilotFate::Unhurt, {K::Air, K::Air, K::Air}));
    book.DecodeNames(*BuiltInCodePage(1252));
    std::vector<PilotLogbook> pilots;
    pilots.emplace_back("Few", false);
    pilots.emplace_back("Ace", false);
    pilots.emplace_back("Idle", false);  // no sortie: not in the table
    auto pageOf = [&](const CombatBook* combat, ServerPageLimits limits) {
        std::string page;
        WriteServerPage(
            pilots, {"server.lst", ""}, [&](std::string_view bytes) { page.append(bytes); }, {},
            limits, combat);
        return page;
    };
    EXPECT_EQ(pageOf(nullptr, {}).find("combat"), std::string::npos);

    const std::string page = pageOf(&book, {});
    const std::string_view table = Between(page, "<table id=\"combat-pilots\"", "</table>");
    const std::string_view body = Between(table, "<tbody>", "</tbody>");
    EXPECT_EQ(Count(body, "<tr>"), 2u) << "only the pilots on the page";
    EXPECT_EQ(
        body,
        "<tbody>\n<tr><th scope=\"row\">Ace</th><td class=\"num\" data-v=\"2\">2</td>"
        "<td class=\"num\" data-v=\"1200\">00:20:00</td>"
        "<td class=\"num\" data-v=\"3\">3</td><td class=\"num\" data-v=\"1\">1</td>"
        "<td class=\"num\" data-v=\"1\">1</td><td class=\"num\" data-v=\"1\">1</td>"
        "<td class=\"num\" data-v=\"1\">1</td><td class=\"num\" data-v=\"0\">0</td>"
        "<td class=\"num\" data-v=\"0\">0</td><td class=\"num\" data-v=\"1e300\">\xE2\x80\x94</td>"
        "<td class=\"num\" data-v=\"3.00\">3.00</td></tr>\n"
        "<tr><th scope=\"row\">Few</th><td class=\"num\" data-v=\"1\">1</td>"
        "<td class=\"num\" data-v=\"600\">00:10:00</td>"
        "<td class=\"num\" data-v=\"1\">1</td><td class=\"num\" data-v=\"1\">1</td>"
        "<td class=\"num\" data-v=\"0\">0</td><td class=\"num\" data-v=\"0\">0</td>"
        "<td class=\"num\" data-v=\"1\">1</td><td class=\"num\" data-v=\"1\">1</td>"
        "<td class=\"num\" data-v=\"0\">0</td><td class=\"num\" data-v=\"1.00\">1.00</td>"
        "<td class=\"num\" data-v=\"1.00\">1.00</td></tr>\n");
    const std::string_view chart =
        Between(page, "Victories and aircraft lost per month, all pilots: ", "</title>");
    EXPECT_EQ(chart,
              "Victories and aircraft lost per month, all pilots: Sep 2013 2 victories, 0 lost; "
              "Oct 2013 2 victories, 2 lost");
    // Each pilot's section holds the pilot's figures; a pilot without a sortie, zeros.
    EXPECT_EQ(Count(page, "<dl class=\"stats\" aria-label=\"Combat\">"), 1u)
        << "the server's; the sections are of pilots with missions only";

    // Past the table's limit, the pilots with fewer victories are counted, not lost.
    const std::string small = pageOf(&book, {300, 1});
    EXPECT_EQ(
        Count(Between(small, "<table id=\"combat-pilots\"", "</table>"), "<tr><th scope=\"row\">"),
        1u);
    EXPECT_EQ(Between(small, "<p class=\"note\" id=\"combat-untabled\">", "</p>"),
              "<p class=\"note\" id=\"combat-untabled\">1 pilot with fewer victories are left out "
              "of the table, which would be too large to open.");
}

// The table of pilots by victories on a page of many pilots: past its share of the list's
// bytes (a quarter) it stops, the rows it shows the first of the whole table, each pilot of
// the rest counted.
TEST(CombatFigures, ServerPageTableStopsPastItsBytes) {
    CombatBook book({}, MissionFolders::Net);
    std::vector<PilotLogbook> pilots;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "P" + std::to_string(i);
        pilots.emplace_back(name, false);
        // Victories and losses alike for many, so the place breaks the ties.
        std::vector<VictoryKind> victories(static_cast<std::size_t>(i % 4), VictoryKind::Air);
        Sortie s = Flown(i % 3 ? AircraftFate::Landed : AircraftFate::Crashed, PilotFate::Unhurt,
                         victories);
        s.pilot = name;
        book.OnSortie(s);
    }
    book.DecodeNames(*BuiltInCodePage(1252));
    auto rowsOf = [&](std::size_t listBytes, std::string* note) {
        std::string page;
        WriteServerPage(
            pilots, {"server.lst", ""}, [&](std::string_view bytes) { page.append(bytes); }, {},
            {300, listBytes}, &book);
        *note = std::string(Between(page, "<p class=\"note\" id=\"combat-untabled\">", "</p>"));
        const std::string_view body = Between(
            Between(page, "<table id=\"combat-pilots\"", "</table>"), "<tbody>\n", "</tbody>");
        std::vector<std::string> rows;
        for (std::size_t at = body.find("<tr>"); at != std::string_view::npos;) {
            const std::size_t next = body.find("<tr>", at + 1);
            rows.emplace_back(
                body.substr(at, next == std::string_view::npos ? body.size() - at : next - at));
            at = next;
        }
        return rows;
    };
    std::string note;
    const std::vector<std::string> all = rowsOf(std::size_t{1} << 30, &note);
    ASSERT_EQ(all.size(), 200u);
    EXPECT_EQ(note, "");
    for (const std::size_t listBytes :
         {std::size_t{4000}, std::size_t{20000}, std::size_t{60000}}) {
        const std::vector<std::string> rows = rowsOf(listBytes, &note);
        ASSERT_LT(rows.size(), all.size());
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], all[i]) << listBytes;
            bytes += rows[i].size();
        }
        EXPECT_GE(bytes, listBytes / 4) << rows.size() << " rows";
        EXPECT_LT(bytes - rows.back().size(), listBytes / 4 + 1) << rows.size() << " rows";
        EXPECT_EQ(note, "<p class=\"note\" id=\"combat-untabled\">" +
                            std::to_string(200 - rows.size()) +
                            " pilots with fewer victories are left out of the table, which "
                            "would be too large to open.")
            << listBytes;
    }
}

// Two dogfights a month apart, one outside net/ and a coop: =JG5=Ada shoots Bob down, shares
// an AI and destroys a column member; Bob bails out, is captured, and flies on; next month
// Bob shoots Ada down (killed), lands, and crashes another aircraft; Ada shoots down an AI in
// a mission outside net/ and destroys a static unit in a coop.
const std::string kLog =
    "[Sep 15, 2013 9:02:00 PM] Mission: net/dogfight/Cup/A.mis is Playing\r\n"
    "[9:02:10 PM] =JG5=Ada selected army Blue at 1.5 2.5\r\n"
    "[9:02:12 PM] Bob selected army Red at 1.5 2.5\r\n"
    "[9:03:00 PM] =JG5=Ada:Bf-109G-2(0) seat occupied by =JG5=Ada at 1.5 2.5\r\n"
    "[9:03:20 PM] Bob:Yak-3(0) seat occupied by Bob at 1.5 2.5\r\n"
    "[9:04:00 PM] =JG5=Ada:Bf-109G-2 in flight at 1.5 2.5\r\n"
    "[9:05:00 PM] Bob:Yak-3 in flight at 1.5 2.5\r\n"
    "[9:10:00 PM] Bob:Yak-3 shot down by =JG5=Ada:Bf-109G-2 at 1.5 2.5\r\n"
    "[9:10:05 PM] r01000 shot down by =JG5=Ada:Bf-109G-2 and g0101 at 1.5 2.5\r\n"
    "[9:10:20 PM] Bob:Yak-3(0) bailed out at 1.5 2.5\r\n"
    "[9:11:00 PM] 0_Chief3 destroyed by =JG5=Ada:Bf-109G-2 at 1.5 2.5\r\n"
    "[9:12:00 PM] Bob entered refly menu\r\n"
    "[9:13:00 PM] Bob:La-5(0) seat occupied by Bob at 1.5 2.5\r\n"
    "[9:14:10 PM] Bob:Yak-3(0) was captured at 1.5 2.5\r\n"
    "[9:15:00 PM] Bob:La-5 in flight at 1.5 2.5\r\n"
    "[9:31:00 PM] =JG5=Ada:Bf-109G-2 landed at 1.5 2.5\r\n"
    "[9:40:00 PM] Mission END\r\n"
    "[Oct 2, 2013 8:00:00 PM] Mission: net/dogfight/Cup/B.mis is Playing\r\n"
    "[8:01:00 PM] =JG5=Ada:Bf-109G-2(0) seat occupied by =JG5=Ada at 1.5 2.5\r\n"
    "[8:01:10 PM] Bob:La-5(0) seat occupied by Bob at 1.5 2.5\r\n"
    "[8:02:00 PM] =JG5=Ada:Bf-109G-2 in flight at 1.5 2.5\r\n"
    "[8:02:00 PM] Bob:La-5 in flight at 1.5 2.5\r\n"
    "[8:12:00 PM] =JG5=Ada:Bf-109G-2 shot down by Bob:La-5 at 1.5 2.5\r\n"
    "[8:12:00 PM] =JG5=Ada:Bf-109G-2(0) was killed at 1.5 2.5\r\n"
    "[8:20:00 PM] Bob:La-5 landed at 1.5 2.5\r\n"
    "[8:21:00 PM] Bob:Yak-3(0) seat occupied by Bob at 1.5 2.5\r\n"
    "[8:22:00 PM] Bob:Yak-3 in flight at 1.5 2.5\r\n"
    "[8:30:00 PM] Bob:Yak-3 crashed at 1.5 2.5\r\n"
    "[8:35:00 PM] Mission END\r\n"
    "[Oct 3, 2013 8:00:00 PM] Mission: Missions/Single/C.mis is Playing\r\n"
    "[8:01:00 PM] =JG5=Ada:Spitfire(0) seat occupied by =JG5=Ada at 1.5 2.5\r\n"
    "[8:02:00 PM] =JG5=Ada:Spitfire in flight at 1.5 2.5\r\n"
    "[8:05:00 PM] r02000 shot down by =JG5=Ada:Spitfire at 1.5 2.5\r\n"
    "[8:10:00 PM] =JG5=Ada:Spitfire landed at 1.5 2.5\r\n"
    "[8:11:00 PM] Mission END\r\n"
    "[Nov 1, 2013 7:00:00 PM] Mission: net/coop/D.mis is Playing\r\n"
    "19:01:00 I_KG1000(0) seat occupied by =JG5=Ada at 1.5 2.5\r\n"
    "19:02:00 I_KG1000 in flight at 1.5 2.5\r\n"
    "19:05:00 0_Static destroyed by I_KG1000 at 1.5 2.5\r\n"
    "19:20:00 I_KG1000 landed at 1.5 2.5\r\n"
    "19:25:00 Mission END\r\n";

class CombatSummary : public ::testing::Test {
  protected:
    void SetUp() override { log = dir.Write("server.lst", kLog).string(); }

    ProgramRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"summary", log});
        return RunProgram(SORTIEBOOK_CLI, args, dir.path());
    }

    TempDir dir;
    std::string log;
};

TEST_F(CombatSummary, OnePilotInEachFormat) {
    ProgramRun run = Run({"--pilot", "Bob", "--combat"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Run({"--pilot", "Bob"}).out +
                           "\nCombat\n"
                           "Seats taken:                  4\n"
                           "Airborne:                     00:56:00\n"
                           "Air victories:                1\n"
                           "Shared victories:             0\n"
                           "Ground victories:             0\n"
                           "Losses:                       2\n"
                           "Deaths:                       0\n"
                           "Captures:                     1\n"
                           "Victories per death:          -\n"
                           "Victories per aircraft lost:  0.50\n");

    run = Run({"--pilot", "=JG5=Ada", "--combat", "--format", "csv"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "pilot,aircraft,missions,time_flown,seconds,seats_taken,airborne,airborne_seconds,"
              "air_victories,shared_victories,ground_victories,losses,deaths,captures,"
              "victories_per_death,victories_per_aircraft\r\n"
              "=JG5=Ada,,3,01:35:00,5700,3,00:55:00,3300,1,1,2,1,1,0,4.00,4.00\r\n"
              "=JG5=Ada,Bf-109G-2,2,01:11:00,4260,,,,,,,,,,,\r\n"
              "=JG5=Ada,I_KG1000,1,00:24:00,1440,,,,,,,,,,,\r\n");

    // json: the summary's members as without the option, then the figures.
    run = Run({"--pilot", "Bob", "--combat", "--format", "json"});
    EXPECT_EQ(run.status, 0);
    std::string plain = Run({"--pilot", "Bob", "--format", "json"}).out;
    plain.insert(plain.rfind("}"),
                 ", \"combat\": {\"seats_taken\": 4, \"airborne\": \"00:56:00\", "
                 "\"airborne_seconds\": 3360, \"air_victories\": 1, \"shared_victories\": 0, "
                 "\"ground_victories\": 0, \"losses\": 2, \"deaths\": 0, \"captures\": 1, "
                 "\"victories_per_death\": null, \"victories_per_aircraft\": 0.50}");
    EXPECT_EQ(run.out, plain);
}

// Every pilot, a squadron and the options that choose missions: the figures follow the same
// kinds, folders and days as the summary.
TEST_F(CombatSummary, PilotsKindsFoldersAndDays) {
    ProgramRun run = Run({"--all-pilots", "--combat"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "Pilot     Aircraft   Missions  Time flown  First mission              Last mission "
              "             Seats taken  Airborne  Air  Shared  Ground  Losses  Deaths  Captures  "
              "Per death  Per aircraft lost\n"
              "=JG5=Ada                    3    01:35:00  [Sep 15, 2013 9:02:00 PM]  [Nov 1, 2013 "
              "7:00:00 PM]            3  00:55:00    1       1       2       1       1         0  "
              "     4.00               4.00\n"
              "=JG5=Ada  Bf-109G-2         2    01:11:00\n"
              "=JG5=Ada  I_KG1000          1    00:24:00\n"
              "Bob                         2    00:25:50  [Sep 15, 2013 9:02:00 PM]  [Oct 2, 2013 "
              "8:00:00 PM]            4  00:56:00    1       0       0       2       0         1  "
              "        -               0.50\n"
              "Bob       La-5              1    00:18:50\n"
              "Bob       Yak-3             1    00:07:00\n");

    // The figures of the csv's total rows, past the summary's own fields.
    auto figures = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--combat", "--format", "csv"});
        const ProgramRun r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string rows;
        std::size_t at = r.out.find("\r\n") + 2;
        while (at < r.out.size()) {
            const std::size_t end = r.out.find("\r\n", at);
            const std::string line = r.out.substr(at, end - at);
            at = end + 2;
            std::size_t comma = 0;
            for (int i = 0; i < 5; ++i) comma = line.find(',', comma) + 1;
            if (line.find(",,") == line.find(',')) {
                rows += line.substr(0, line.find(',')) + ":" + line.substr(comma) + "\n";
            }
        }
        return rows;
    };
    EXPECT_EQ(figures({"--all-pilots", "--dogfight"}),
              "=JG5=Ada:2,00:37:00,2220,1,1,1,1,1,0,3.00,3.00\n"
              "Bob:4,00:56:00,3360,1,0,0,2,0,1,,0.50\n");
    EXPECT_EQ(figures({"--all-pilots", "--coop"}),
              "=JG5=Ada:1,00:18:00,1080,0,0,1,0,0,0,,\n"
              "Bob:0,00:00:00,0,0,0,0,0,0,0,,\n");
    EXPECT_EQ(figures({"--all-pilots", "--missions", "any"}),
              "=JG5=Ada:4,01:03:00,3780,2,1,2,1,1,0,5.00,5.00\n"
              "Bob:4,00:56:00,3360,1,0,0,2,0,1,,0.50\n");
    EXPECT_EQ(figures({"--all-pilots", "--since", "2013-10-01"}),
              "=JG5=Ada:2,00:28:00,1680,0,0,1,1,1,0,1.00,1.00\n"
              "Bob:2,00:26:00,1560,1,0,0,1,0,0,,1.00\n");
    EXPECT_EQ(figures({"--squadron", "=JG5="}), "=JG5=Ada:3,00:55:00,3300,1,1,2,1,1,0,4.00,4.00\n");
    EXPECT_EQ(figures({"--pilot", "Bob", "--pilot", "=JG5=Ada", "--until", "2013-09-30"}),
              "=JG5=Ada:1,00:27:00,1620,1,1,1,0,0,0,,\n"
              "Bob:2,00:30:00,1800,0,0,0,1,0,1,,0.00\n");

    run = Run({"--squadron", "=JG5=", "--combat", "--format", "json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"aircraft\": [{\"aircraft\": \"Bf-109G-2\", \"missions\": 2, "
                           "\"time_flown\": \"01:11:00\", \"seconds\": 4260}, {\"aircraft\": "
                           "\"I_KG1000\", \"missions\": 1, \"time_flown\": \"00:24:00\", "
                           "\"seconds\": 1440}], \"combat\": {\"seats_taken\": 3,"),
              std::string::npos)
        << run.out;
}

// The words outside the page's tags, each tag a blank.
std::string PageWords(std::string_view html) {
    std::string words;
    bool inTag = false;
    for (const char c : html) {
        if (c == '<' || c == '>') {
            inTag = c == '<';
            words += ' ';
        } else if (!inTag) {
            words += c;
        }
    }
    return words;
}

// With every sortie reported the summary counts sorties, seat changes apart, and the combat
// record every seat taken: each output names the two counts apart, and the page names what it
// counts wherever it counts.
TEST_F(CombatSummary, EverySortieCountsApartFromTheSeatsTaken) {
    ProgramRun run = Run({"--all-pilots", "--every-sortie", "--combat"});
    EXPECT_EQ(run.status, 0);
    const std::string header = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(Count(header, "Sorties"), 1u) << header;
    EXPECT_EQ(Count(header, "Seats taken"), 1u) << header;
    // Bob's three sorties and one seat change are the four seats the combat record takes.
    EXPECT_NE(run.out.find("Bob                        3    00:39:50             1  [Sep 15, 2013 "
                           "9:02:00 PM]  [Oct 2, 2013 8:00:00 PM]            4  00:56:00"),
              std::string::npos)
        << run.out;

    run = Run({"--all-pilots", "--every-sortie", "--combat", "--format", "csv"});
    EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")),
              "pilot,aircraft,missions,time_flown,seconds,seat_changes,seats_taken,airborne,"
              "airborne_seconds,air_victories,shared_victories,ground_victories,losses,deaths,"
              "captures,victories_per_death,victories_per_aircraft");
    run = Run({"--pilot", "Bob", "--every-sortie", "--combat", "--format", "json"});
    EXPECT_NE(run.out.find("\"missions\": 3, \"time_flown\": \"00:39:50\", \"seconds\": 2390, "
                           "\"seat_changes\": 1"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"combat\": {\"seats_taken\": 4, "), std::string::npos) << run.out;

    // The pages: the counts by their names, and no count called missions. A mission is still
    // a mission where the page speaks of one: its column, its date, the kinds asked for.
    const std::vector<std::string> missionWords = {"First mission", "Last mission", "Mission ",
                                                   "missions under", "mission&#39;s date"};
    struct Page {
        std::vector<std::string> args;
        std::vector<std::string> held;
    };
    const Page pages[] = {
        {{"--pilot", "Bob"},
         {"<dt>Sorties</dt><dd>3</dd></div>\n<div><dt>Seat changes</dt><dd>1</dd>",
          "<dt>Seats taken</dt><dd>4</dd>", "<h2>Sorties</h2>",
          "<caption>4 sorties in the order of the log, 1 seat change among them</caption>",
          "Yak-3: 00:21:00 in 2 sorties", "Victories per death</dt><dd>\xE2\x80\x94</dd>"}},
        {{"--all-pilots"},
         {"<dt>Sorties</dt><dd>6</dd>", "<th scope=\"col\" class=\"num\">Sorties</th>",
          "<th scope=\"col\" class=\"num\">Seats taken</th>", "Sep 2013: 00:44:00 in 2 sorties",
          "data-v=\"1e300\">\xE2\x80\x94</td>"}},
    };
    for (const Page& page : pages) {
        std::vector<std::string> args = page.args;
        args.insert(args.end(), {"--every-sortie", "--combat", "--format", "html"});
        run = Run(args);
        EXPECT_EQ(run.status, 0);
        for (const std::string& held : page.held) {
            EXPECT_NE(run.out.find(held), std::string::npos) << page.args[0] << ": " << held;
        }
        // One sign for no value on the page: the em dash its dates use too.
        EXPECT_EQ(run.out.find(">-<"), std::string::npos) << page.args[0];
        std::string words = PageWords(run.out);
        for (const std::string& word : missionWords) {
            for (auto at = words.find(word); at != std::string::npos; at = words.find(word)) {
                words.erase(at, word.size());
            }
        }
        for (const char* counted : {"Missions", "missions", " mission "}) {
            EXPECT_EQ(words.find(counted), std::string::npos)
                << page.args[0] << ": " << words.substr(words.find(counted), 60);
        }
    }
}

// Every pilot's figures kept in a scratch file past the book's budget (one sortie's, or a
// few pilots'), or in memory when no scratch file can be made: every output, for every pilot
// and for a squadron, is the one of the book held whole, on a log of many pilots, some named
// alike but for case.
TEST_F(CombatSummary, FiguresPastTheBudgetAreTheFiguresInMemory) {
    std::string bytes = kLog;
    for (const char* date : {"Dec 1, 2013 8:00:00 PM", "Jan 5, 2014 8:00:00 PM"}) {
        bytes += std::string("[") + date + "] Mission: net/dogfight/Cup/E.mis is Playing\r\n";
        for (int i = 0; i < 150; ++i) {
            const std::string name = (i % 3 ? "=JG5=P" : "=jg5=p") + std::to_string(i % 110);
            bytes += "[8:01:00 PM] " + name + ":Yak-3(0) seat occupied by " + name +
                     " at 1.5 2.5\r\n[8:02:00 PM] " + name + ":Yak-3 in flight at 1.5 2.5\r\n";
        }
        for (int i = 1; i < 150; i += 4) {
            const std::string name = (i % 3 ? "=JG5=P" : "=jg5=p") + std::to_string(i % 110);
            const std::string shooter = "=JG5=P" + std::to_string((i * 7 + 2) % 110);
            bytes +=
                "[8:10:00 PM] " + name + ":Yak-3 shot down by " + shooter + ":Yak-3 at 1.5 2.5\r\n";
        }
        bytes += "[8:40:00 PM] Mission END\r\n";
    }
    log = dir.Write("many.lst", bytes).string();
    for (const std::vector<std::string>& pilots :
         std::vector<std::vector<std::string>>{{"--all-pilots"}, {"--squadron", "=JG5="}}) {
        for (const char* format : {"text", "csv", "json", "html"}) {
            std::vector<std::string> args = pilots;
            args.insert(args.end(), {"--combat", "--format", format});
            const ProgramRun whole = Run(args);
            ASSERT_EQ(whole.status, 0) << whole.err;
            EXPECT_NE(whole.out.find("P17"), std::string::npos);
            for (const char* budget : {"1", "3000"}) {
                setenv("SORTIEBOOK_COMBAT_BUDGET", budget, 1);
                const ProgramRun spilled = Run(args);
                EXPECT_EQ(spilled.status, 0) << spilled.err;
                EXPECT_EQ(spilled.out, whole.out) << pilots[0] << " " << format << ", " << budget;
                // A scratch file that cannot be made leaves the figures in memory.
                const char* tmpdir = std::getenv("TMPDIR");
                const std::optional<std::string> before =
                    tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
                setenv("TMPDIR", (dir / "missing").c_str(), 1);
                const ProgramRun held = Run(args);
                if (before) {
                    setenv("TMPDIR", before->c_str(), 1);
                } else {
                    unsetenv("TMPDIR");
                }
                unsetenv("SORTIEBOOK_COMBAT_BUDGET");
                EXPECT_EQ(held.status, 0) << held.err;
                EXPECT_EQ(held.out, whole.out)
                    << pilots[0] << " " << format << ", " << budget << ", no scratch file";
            }
        }
    }
}

TEST_F(CombatSummary, PagesAndRefusals) {
    ProgramRun run = Run({"--all-pilots", "--combat", "--format", "html"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Victories and aircraft lost per month, all pilots: Sep 2013 3 "
                           "victories, 1 lost; Oct 2013 1 victory, 2 lost; Nov 2013 1 victory, "
                           "0 lost</title>"),
              std::string::npos);
    const std::string_view body =
        Between(Between(run.out, "<table id=\"combat-pilots\"", "</table>"), "<tbody>", "</tbody>");
    EXPECT_LT(body.find("=JG5=Ada"), body.find("Bob"));
    // With a squadron, only its pilots are in the server's figures.
    run = Run({"--squadron", "=JG5=", "--combat", "--format", "html"});
    EXPECT_NE(run.out.find("all pilots: Sep 2013 3 victories, 0 lost; Oct 2013 0 victories, 1 "
                           "lost; Nov 2013 1 victory, 0 lost</title>"),
              std::string::npos);
    EXPECT_EQ(run.out.find("<th scope=\"row\">Bob</th>"), std::string::npos);

    run = Run({"--pilot", "Bob", "--combat", "--format", "html"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("<dl class=\"stats\" aria-label=\"Combat\">\n<div><dt>Seats taken</dt>"
                           "<dd>4</dd></div>"),
              std::string::npos);
    EXPECT_NE(run.out.find("<dt>Victories per aircraft lost</dt><dd>0.50</dd>"), std::string::npos);

    // A log from standard input cannot be read a second time; the option is summary's only.
    run = RunProgram(SORTIEBOOK_CLI, {"summary", "-", "--all-pilots", "--combat"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "sortiebook-cli: --combat reads the logs twice, and standard input only once\n"
              "Try 'sortiebook-cli --help'.\n");
    run = RunProgram(SORTIEBOOK_CLI, {"report", log, "--all-pilots", "--combat"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("option '--combat' does not apply to 'report'"), std::string::npos);

    // A compressed log is read twice; one cut short is named once, for one pilot or every
    // pilot, and no figures are written.
    const auto plain = dir.Write("to-compress", kLog);
    EXPECT_EQ(RunProgram("/bin/gzip", {"-c", plain.string()}, dir.path(),
                         (dir / "squadron.lst.gz").string())
                  .status,
              0);
    run = RunProgram(SORTIEBOOK_CLI,
                     {"summary", (dir / "squadron.lst.gz").string(), "--pilot", "Bob", "--combat"},
                     dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Victories per aircraft lost:  0.50\n"), std::string::npos);
    const std::string packed = ReadBytes(dir / "squadron.lst.gz");
    const std::string cut = dir.Write("cut.lst.gz", packed.substr(0, packed.size() / 2)).string();
    for (const char* pilots : {"--pilot", "--all-pilots"}) {
        std::vector<std::string> args = {"summary", cut, pilots, "--combat"};
        if (std::string_view(pilots) == "--pilot") args.insert(args.begin() + 3, "Bob");
        run = RunProgram(SORTIEBOOK_CLI, args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "sortiebook-cli: error reading '" + cut + "': the gzip data is cut short\n")
            << pilots;
    }
}

}  // namespace
}  // namespace sortiebook::testing

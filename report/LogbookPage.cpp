/*
 * Writes the logbook pages of one pilot or of a whole server as HTML, with the charts drawn as SVG
 * text. PilotLogbook::Add sorts missions into months, outcomes and lists as they come, and
 * ServerSums adds whole logbooks together. The two page writers then send those figures through
 * Page, which escapes the log's text, buffers the markup and hands it to the output. Page also
 * counts the bytes written, and the long lists stop by that count, so the order of the sections
 * decides how much room each gets. Begin has to come first and End last, since End flushes what is
 * left.
 */
#include "report/LogbookPage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "log/Clock.h"
#include "log/DateStamp.h"
#include "report/ReportLine.h"
// kSortScript, which sorts a table by the column whose header is pressed (numbers by their
// data-v; the table reads the same without it, in its written order), and its hash.
#include "report/SortScript.h"
#include "text/Utf8.h"

namespace sortiebook {

namespace {

// A threshold and not a limit: the buffer is handed on after the append that reaches it, so a
// chunk can be longer than this by the length of that append.
constexpr std::size_t kFlushSize = 64 * 1024;
constexpr char kEllipsis[] = "\xE2\x80\xA6";  // U+2026
constexpr char kDash[] = "\xE2\x80\x94";      // U+2014, for a value the log does not give
// Looked up with a month key modulo 12. The keys are year * 12 + month - 1, so January is at 0.
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Beyond this many months between the first and the last, the month chart shows only the
// months flown, so a stamp of a far year does not draw thousands of empty columns.
constexpr int kMaxMonthSpan = 60;
// The bars a chart draws before the rest are added up as one.
constexpr std::size_t kServerAircraftBars = 15;
// TopBars goes one over these numbers when a single item would be left for the bar of the rest.
constexpr std::size_t kPilotAircraftBars = 10;
constexpr std::size_t kOutcomeBars = 8;

// The time now, as a page brought up to date tells it: "2026-12-16 00:40:05 UTC".
std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#if defined(_WIN32)
    // Both calls fill a struct of this function's own, unlike plain gmtime, whose result is
    // shared. Their arguments come in opposite orders.
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    // A time with a four-digit year takes 23 characters and the ending zero, which leaves room to
    // spare.
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}
// The characters a bar's label may have, counted by character and not by byte, so that it stays
// within the space left of the bars. The tooltip keeps the name in full.
constexpr std::size_t kLabelChars = 24;

// Written into the page itself, because the policy Begin sets lets the browser fetch nothing. The
// class names are those the writers below put into their markup, "bar", "other" and "unknown" of
// the charts among them, so a class renamed here has to be renamed there too.
constexpr char kStyle[] = R"(
:root { --ink: #1c2230; --muted: #5b6475; --line: #dde1e8; --panel: #f4f6f9;
  --bar: #2f68b0; --other: #8e98a8; --unknown: #b0b7c3; }
* { box-sizing: border-box; }
body { margin: 0; color: var(--ink); background: #fff;
  font: 15px/1.5 system-ui, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", sans-serif; }
main { max-width: 1120px; margin: 0 auto; padding: 28px 32px 56px; }
h1 { font-size: 1.9rem; line-height: 1.2; margin: 0 0 6px; }
h2 { font-size: 1.25rem; margin: 40px 0 12px; padding-bottom: 4px; border-bottom: 2px solid var(--line); }
h3 { font-size: 1.1rem; margin: 0 0 8px; }
.source { color: var(--muted); margin: 0; overflow-wrap: anywhere; }
.stats { display: grid; grid-template-columns: repeat(auto-fit, minmax(150px, 1fr)); gap: 12px;
  margin: 20px 0 0; }
.stats dd.long { font-size: 1rem; padding-top: 4px; }
.stats div { background: var(--panel); border-radius: 8px; padding: 10px 14px; }
.stats dt { color: var(--muted); font-size: 0.8rem; text-transform: uppercase; letter-spacing: 0.04em; }
.stats dd { margin: 2px 0 0; font-size: 1.3rem; line-height: 1.3; font-weight: 600; font-variant-numeric: tabular-nums;
  overflow-wrap: anywhere; }
.charts { margin-top: 28px; display: grid; grid-template-columns: repeat(auto-fit, minmax(420px, 1fr)); gap: 20px 32px; }
figure { margin: 0; }
figcaption { font-weight: 600; margin-bottom: 4px; }
svg { display: block; width: 100%; height: auto; font-family: inherit; }
svg.bars { max-width: 600px; }
svg text { fill: var(--ink); font-size: 13px; }
svg .tick { fill: var(--muted); font-size: 12px; }
svg .axis { fill: var(--muted); font-size: 12px; font-weight: 600; }
svg .grid { stroke: var(--line); stroke-width: 1; }
svg .base { stroke: var(--muted); stroke-width: 1; }
svg .bar { fill: var(--bar); }
svg .other { fill: var(--other); }
svg .unknown { fill: var(--unknown); }
.note { color: var(--muted); }
figure .note { margin: 2px 0 0; font-size: 0.85rem; }
.table-wrap { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; font-size: 0.9rem; font-variant-numeric: tabular-nums; }
caption { text-align: left; color: var(--muted); padding-bottom: 6px; }
th, td { text-align: left; vertical-align: top; padding: 5px 10px; border-bottom: 1px solid var(--line); }
thead th { background: var(--panel); border-bottom: 2px solid var(--line); white-space: nowrap; }
tbody th { font-weight: 600; }
tbody tr:nth-child(even) { background: #fafbfc; }
.num { text-align: right; white-space: nowrap; }
.nowrap { white-space: nowrap; }
th button { all: inherit; display: inline; padding: 0; margin: 0; border: 0; background: none; cursor: pointer; }
th[aria-sort=descending] button::after { content: " \25BE"; }
th[aria-sort=ascending] button::after { content: " \25B4"; }
.pilot { margin-top: 32px; padding-top: 16px; border-top: 1px solid var(--line); }
.pilot .stats { margin: 0 0 12px; }
.pilot .stats div { padding: 6px 12px; }
.pilot .stats dd { font-size: 1.05rem; }
.pilot .stats dd.long { font-size: 0.95rem; }
a { color: var(--bar); }
@media print {
  body { font-size: 10pt; }
  main { max-width: none; padding: 0; }
  h2 { margin-top: 18pt; }
  a { color: inherit; text-decoration: none; }
  .charts { display: block; }
  figure, .stats, tr, .pilot { break-inside: avoid; }
  figure { margin-bottom: 12pt; }
  thead { display: table-header-group; }
  .stats div, thead th { background: none; border: 1px solid var(--line); }
}
)";

// Whether the byte starts a UTF-8 sequence (is not a continuation byte).
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The text cut to `maxChars` characters, an ellipsis marking the cut.
std::string Shorten(std::string_view utf8, std::size_t maxChars) {
    // Walks to the character that would take the last place and only then looks at how many are
    // left. With maxChars 5, "abcde" comes back whole, since "e" alone is left at that point,
    // while "abcdef" becomes "abcd" and the ellipsis, five characters again. maxChars is taken to
    // be at least 1.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (!StartsCharacter(utf8[i])) continue;
        if (chars == maxChars - 1) {
            // Room for the ellipsis only if more than one character is left.
            std::size_t rest = 0;
            for (std::size_t j = i; j < utf8.size(); ++j) rest += StartsCharacter(utf8[j]);
            if (rest <= 1) return std::string(utf8);
            // i is at the first byte of a character here, so the cut never splits a UTF-8
            // sequence.
            return std::string(utf8.substr(0, i)) + kEllipsis;
        }
        ++chars;
    }
    return std::string(utf8);
}

// The text cut after its last whole word that leaves room for the ellipsis within
// `maxChars` characters; a first word too long for that is cut as Shorten cuts.
std::string ShortenAtWord(std::string_view utf8, std::size_t maxChars) {
    // The characters are counted first, so a text that fits is given back untouched and the search
    // for a blank runs only when something has to go.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) chars += StartsCharacter(utf8[i]);
    if (chars <= maxChars) return std::string(utf8);
    std::size_t cut = std::string_view::npos;
    chars = 0;
    // Two places are kept for the blank and the ellipsis that follow the cut. With maxChars 11,
    // "shot down by flak" is cut at its second blank, after 9 characters, and comes out exactly 11
    // long; with 10 that blank is out of reach and only "shot" is left before the ellipsis.
    for (std::size_t i = 0; i < utf8.size() && chars + 2 <= maxChars; ++i) {
        // A blank at the very start is no place to cut: nothing would be left in front of the
        // ellipsis.
        if (utf8[i] == ' ' && i > 0) cut = i;
        chars += StartsCharacter(utf8[i]);
    }
    if (cut == std::string_view::npos) return Shorten(utf8, maxChars);
    return std::string(utf8.substr(0, cut)) + " " + kEllipsis;
}

std::string Number(long long value) { return std::to_string(value); }

std::string FlightTime(long long seconds) { return ToUtf8(FormatDuration(seconds)); }

// A coordinate with one decimal, written the same whatever the locale.
std::string Coord(double value) {
    // Rounding to whole tenths first lets the point be written by hand, free of the locale. -1.26
    // becomes -13 tenths and then "-1.3", 5.0 becomes "5" without a decimal, and -0.04 rounds to 0
    // tenths and so loses its sign.
    const long long tenths = std::llround(value * 10);
    std::string text = tenths < 0 ? "-" : "";
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) text += "." + std::to_string(magnitude % 10);
    return text;
}

// "6 h 40 m", "12 m", "45 s": a chart's value label.
std::string ShortDuration(long long seconds) {
    if (seconds >= 3600) {
        // What is left over is dropped and not rounded: 24059 seconds give "6 h 40 m", although 59
        // more seconds have passed. Minutes under ten get a leading zero after hours, so 3900
        // seconds give "1 h 05 m".
        const long long minutes = seconds / 60 % 60;
        return Number(seconds / 3600) + " h " + (minutes < 10 ? "0" : "") + Number(minutes) + " m";
    }
    if (seconds >= 60) return Number(seconds / 60) + " m";
    return Number(seconds) + " s";
}

std::string Plural(long long count, const char* one, const char* many) {
    // Zero takes the plural, as in "0 missions".
    return Number(count) + " " + (count == 1 ? one : many);
}

// What the page counts: missions, or with every sortie reported, sorties.
struct CountWords {
    const char* heading;  // "Missions"
    const char* one;      // "mission"
    const char* many;     // "missions"

    std::string Of(long long count) const { return Plural(count, one, many); }
};

// Chosen once for a Page and kept in it, so that its cards, captions, tooltips and axis titles all
// speak of the same thing.
CountWords WordsFor(bool sorties) {
    return sorties ? CountWords{"Sorties", "sortie", "sorties"}
                   : CountWords{"Missions", "mission", "missions"};
}

// A ratio of the combat figures as the page shows it: the page's sign for no value.
std::string PageRatio(std::optional<double> ratio) { return RatioText(ratio, kDash); }

// Takes a key of 0 or more: the remainder of -1 would be an index before the first name, so the
// callers deal with an unknown date before they come here. December 2026 is 2026 * 12 + 11 =
// 24323, whose remainder is 11 and whose quotient is 2026.
std::string MonthLabel(int key) { return kMonthNames[key % 12]; }
std::string YearLabel(int key) { return Number(key / 12); }

// The stamp without its brackets, for display.
std::string StampText(const std::string& stamp) {
    // The length is tested first, since front and back need a character to look at. A text without
    // both brackets is shown as it stands.
    if (stamp.size() >= 2 && stamp.front() == '[' && stamp.back() == ']') {
        return stamp.substr(1, stamp.size() - 2);
    }
    return stamp;
}

// A number that sorts stamps in time, 0 for a stamp that cannot be read.
long long StampOrder(WideView stamp) {
    // Fit for comparing only, not for telling how far apart two stamps are. A month is given 32
    // days, one more than the longest has, so days never run into the next month: 31 January and 1
    // February come out two days apart. The seconds likewise must stay below 86400 to keep out of
    // the next day.
    const auto date = ParseDateStamp(stamp);
    if (!date) return 0;
    return ((static_cast<long long>(date->year) * 12 + date->month) * 32 + date->day) * 86400 +
           date->seconds;
}

// The unit of a time axis: the largest in which the longest bar is at least 2 units long.
struct TimeUnit {
    long long seconds;
    const char* name;
};
// The change comes at two units: 7200 seconds are shown in hours, 7199 in minutes and 119 in
// seconds. This keeps an axis from having a single unit for its longest bar, save for one of a
// second or less.
TimeUnit UnitFor(long long maxSeconds) {
    if (maxSeconds >= 2 * 3600) return {3600, "hours"};
    if (maxSeconds >= 2 * 60) return {60, "minutes"};
    return {1, "seconds"};
}

// A step of 1, 2 or 5 times a power of ten that cuts [0, max] into about four parts.
double NiceStep(double max) {
    // A longest bar of 7.3 gives 1.825 for a quarter, a magnitude of 1 and so a step of 2. For 30
    // the quarter is 7.5, more than five times its magnitude of 1, and the step becomes 10. Zero
    // has to leave early because it has no logarithm.
    if (max <= 0) return 1;
    const double raw = max / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * magnitude) return factor * magnitude;
    }
    return 10 * magnitude;
}

std::string TickLabel(double value) {
    // Whether the value is whole is judged by its rounded tenths, as ticks are sums of steps and
    // may be off by a tiny fraction. One decimal is enough: a longest bar of at least 1 unit gives
    // no step below 0.5.
    const long long tenths = std::llround(value * 10);
    return tenths % 10 == 0 ? Number(tenths / 10) : Coord(value);
}

// One bar of a horizontal bar chart.
struct Bar {
    std::string label;  // UTF-8, not yet escaped
    long long value;    // seconds or a count
    std::string valueText;
    std::string tooltip;
    // Written into the markup as the class, unescaped. BarChart also knows the bar of the added up
    // rest by it, and looks for that bar in the last place only.
    const char* style;  // "bar" or "other"
};

// Keeps a reference to the output function, which therefore has to outlive the page. Destroying a
// Page flushes nothing: markup written after the last flush reaches the output only through End or
// Flush.
class Page {
  public:
    Page(const PageOutput& out, CountWords words) : out_(out), words_(words) {}
    ~Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Takes finished markup. Anything that comes from the log or from the caller's texts belongs
    // in Text instead, or its angle brackets would be read as tags.
    Page& operator<<(std::string_view raw) {
        buffer_.append(raw);
        // Counts on through every flush. The lists compare this with their byte limits, which
        // would mean nothing if it started again with each chunk.
        size_ += raw.size();
        if (buffer_.size() >= kFlushSize) Flush();
        return *this;
    }
    // Text from the log, escaped.
    Page& Text(std::string_view utf8) { return *this << EscapeHtml(utf8); }
    // The bytes written so far.
    std::size_t Size() const { return size_; }
    const CountWords& Words() const { return words_; }
    void Flush() {
        // The output is never called with an empty chunk, for instance when End follows right
        // after a flush.
        if (!buffer_.empty()) out_(buffer_);
        buffer_.clear();
    }

    void Begin(const std::string& title, const PageSource& source) {
        *this << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        // With refreshSeconds at 0 the page neither reloads itself nor, in Header, tells when it
        // was brought up to date.
        if (source.refreshSeconds > 0) {
            *this << "<meta http-equiv=\"refresh\" content=\""
                  << std::to_string(source.refreshSeconds) << "\">\n";
        }
        *this << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
              // Nothing from outside the file, even if a browser found something to fetch,
              // and no script but the page's own: one a name smuggled in would not run.
              << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                 "style-src 'unsafe-inline'; script-src "
              << kSortScriptHash << "\">\n"
              << "<title>";
        // The title can hold a pilot's name, so it is escaped like the text in the body.
        Text(title);
        *this << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<main>\n";
    }
    void End(bool withSortScript) {
        *this << "</main>\n";
        // The policy in Begin allows the script by the hash of its text, so it has to stand
        // between its tags byte for byte: one more line break there and the browser would refuse
        // to run it. Pages without a sortable table leave it out.
        if (withSortScript) *this << "<script>" << kSortScript << "</script>\n";
        *this << "</body>\n</html>\n";
        Flush();
    }

    // `note`, when not empty, is a line under the heading.
    void Header(const std::string& heading, const PageSource& source, std::string_view note = {}) {
        *this << "<header>\n<h1>";
        Text(heading);
        *this << "</h1>\n<p class=\"source\">";
        Text(source.logs);
        if (!source.selection.empty()) {
            *this << " &middot; ";
            Text(source.selection);
        }
        *this << "</p>\n";
        if (source.refreshSeconds > 0) {
            *this << "<p class=\"source\" id=\"updated\">brought up to date " << UtcNow()
                  << "</p>\n";
        }
        if (!note.empty()) {
            *this << "<p class=\"note\" id=\"empty-note\">";
            Text(note);
            *this << "</p>\n";
        }
        *this << "</header>\n";
    }

    // A list of name and value pairs shown as cards. The values are escaped here.
    void Stats(const std::vector<std::pair<std::string, std::string>>& stats, const char* label) {
        *this << "<dl class=\"stats\" aria-label=\"" << label << "\">\n";
        // The names go out as they are, which works because the callers pass fixed words of this
        // file for them. A name taken from the log would need escaping here.
        for (const auto& [name, value] : stats) {
            // A date does not fit the cards' large figures.
            *this << "<div><dt>" << name << "</dt><dd"
                  << (value.size() > 12 ? " class=\"long\"" : "") << ">";
            Text(value);
            *this << "</dd></div>\n";
        }
        *this << "</dl>\n";
    }

    // Numbered from 1 through the page. The ids tie a drawing to its caption and title, so no two
    // figures on a page may share one.
    std::string NextId() { return "chart-" + Number(++charts_); }

    // A horizontal bar chart, the label of each bar to its left and its value to its right.
    void BarChart(const std::string& caption, std::vector<Bar> bars, bool timeAxis) {
        // Without bars there is no figure at all, not even a caption.
        if (bars.empty()) return;
        // A long tail added up can outgrow every bar shown, and would squash them: it is
        // then named under the chart instead.
        std::string restNote;
        // Only the bar of the rest can be taken off, and only while another bar stays to be drawn.
        if (bars.size() > 1 && std::string_view(bars.back().style) == "other") {
            long long shown = 0;
            for (std::size_t i = 0; i + 1 < bars.size(); ++i)
                shown = std::max(shown, bars[i].value);
            // With bars of 50 and 30 and a rest of 200, the rest moves to the note and the axis is
            // fitted to 50. A rest of 50 or less is drawn like the others. The tooltip has to be
            // copied before the bar is dropped.
            if (bars.back().value > shown) {
                restNote = "Not drawn: " + bars.back().tooltip;
                bars.pop_back();
            }
        }
        // All in units of the drawing's own frame, which the browser scales to the page. Labels
        // end at 186, bars run from 192 to 480 at most, and the 80 units to the right of that are
        // for the value written after the longest bar.
        constexpr double kWidth = 560, kLabelRight = 186, kBarLeft = 192, kBarRight = 480;
        constexpr double kTop = 6, kRow = 26, kBarHeight = 17;
        long long max = 0;
        for (const Bar& bar : bars) max = std::max(max, bar.value);
        const TimeUnit unit = timeAxis ? UnitFor(max) : TimeUnit{1, "missions"};
        const double maxUnits = static_cast<double>(max) / static_cast<double>(unit.seconds);
        // A count goes up by whole steps: a longest bar of 2 would otherwise get a tick at every
        // half mission.
        const double step = timeAxis ? NiceStep(maxUnits) : std::max(1.0, NiceStep(maxUnits));
        // The axis ends at the first tick at or past the longest bar: 7.3 hours with a step of 2
        // make 3.65 steps, rounded up to 4, so it ends at 8. The small amount taken off keeps a
        // quotient that rounding left just above a whole number from adding an empty step. One
        // step at least is kept, since the scale divides by this.
        const double axisMax = std::max(step, std::ceil(maxUnits / step - 1e-9) * step);
        // Drawing units for one second or one mission. The 288 units over an axis of 8 hours,
        // 28800 seconds, give 0.01, so a bar of 2 hours is 72 units long.
        const double scale = (kBarRight - kBarLeft) / (axisMax * static_cast<double>(unit.seconds));
        const double plotBottom = kTop + kRow * static_cast<double>(bars.size());
        // The room under the bars holds the tick labels, 16 units down, and the axis title, 36
        // units down.
        const double height = plotBottom + 44;

        const std::string id = BeginFigure(caption, " class=\"bars\"", kWidth, height);
        // BeginFigure leaves the title element open after the caption. The bars are listed into it
        // as words, for those who cannot see the drawing, and it is closed after the loop.
        for (std::size_t i = 0; i < bars.size(); ++i) {
            Text((i ? "; " : "") + bars[i].label + " " + bars[i].valueText);
        }
        *this << "</title>\n";
        // Adding the step again and again can land a hair above axisMax; the allowance keeps the
        // last grid line from being lost to that.
        for (double tick = 0; tick <= axisMax + 1e-9; tick += step) {
            const std::string x =
                Coord(kBarLeft + tick * static_cast<double>(unit.seconds) * scale);
            *this << "<line class=\"grid\" x1=\"" << x << "\" y1=\"" << Coord(kTop - 2)
                  << "\" x2=\"" << x << "\" y2=\"" << Coord(plotBottom) << "\"/>"
                  << "<text class=\"tick\" x=\"" << x << "\" y=\"" << Coord(plotBottom + 16)
                  << "\" text-anchor=\"middle\">" << TickLabel(tick) << "</text>\n";
        }
        *this << "<line class=\"base\" x1=\"" << Coord(kBarLeft) << "\" y1=\"" << Coord(kTop - 2)
              << "\" x2=\"" << Coord(kBarLeft) << "\" y2=\"" << Coord(plotBottom) << "\"/>\n";
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const Bar& bar = bars[i];
            const double y = kTop + kRow * static_cast<double>(i);
            // The bar is drawn at least 1 unit wide, so one of value 0 can still be seen, while
            // its value text is placed by the true length.
            const double length = static_cast<double>(bar.value) * scale;
            *this << "<g><title>";
            Text(bar.tooltip);
            *this << "</title><text x=\"" << Coord(kLabelRight) << "\" y=\""
                  << Coord(y + kBarHeight - 4) << "\" text-anchor=\"end\">";
            // The label is cut for display only. Outcome labels come already cut at a word to the
            // same number of characters and pass through unchanged.
            Text(Shorten(bar.label, kLabelChars));
            *this << "</text><rect class=\"" << bar.style << "\" x=\"" << Coord(kBarLeft)
                  << "\" y=\"" << Coord(y + 2) << "\" width=\"" << Coord(std::max(length, 1.0))
                  << "\" height=\"" << Coord(kBarHeight) << "\" rx=\"2\"/><text x=\""
                  << Coord(kBarLeft + length + 6) << "\" y=\"" << Coord(y + kBarHeight - 4)
                  << "\">";
            Text(bar.valueText);
            *this << "</text></g>\n";
        }
        *this << "<text class=\"axis\" x=\"" << Coord((kBarLeft + kBarRight) / 2) << "\" y=\""
              << Coord(plotBottom + 36) << "\" text-anchor=\"middle\">"
              << (timeAxis ? std::string("Time flown (") + unit.name + ")"
                           : std::string(words_.heading))
              << "</text>\n</svg>\n";
        if (!restNote.empty()) {
            *this << "<p class=\"note\">";
            Text(restNote);
            *this << "</p>\n";
        }
        *this << "</figure>\n";
    }

    // Time flown per month as columns, the months without a readable date as the last one.
    void MonthChart(std::string caption, const std::map<int, FlightTotals>& months,
                    const FlightTotals& unknown) {
        struct Column {
            int key;  // -1: date unknown
            FlightTotals totals;
        };
        // Filled in the order of time from the sorted map, with the column of unknown dates pushed
        // last, so a column's index is also its place from left to right.
        std::vector<Column> columns;
        bool byYear = false;
        if (!months.empty()) {
            const int first = months.begin()->first, last = months.rbegin()->first;
            // A span below the limit gives at most 60 columns. Months without a mission among them
            // get an empty column, so that equal distances on the axis are equal times.
            if (last - first < kMaxMonthSpan) {
                for (int key = first; key <= last; ++key) {
                    const auto it = months.find(key);
                    columns.push_back({key, it == months.end() ? FlightTotals{} : it->second});
                }
            } else {
                // Too many months for columns of their own: a column per year.
                byYear = true;
                // Dividing a month's key by 12 gives its year, so all months of a year fall into
                // one entry.
                std::map<int, FlightTotals> years;
                for (const auto& [key, totals] : months) {
                    years[key / 12].missions += totals.missions;
                    years[key / 12].seconds += totals.seconds;
                }
                const int firstYear = years.begin()->first, lastYear = years.rbegin()->first;
                for (int year = firstYear; year <= lastYear; ++year) {
                    const auto it = years.find(year);
                    if (it != years.end()) {
                        // A year's column carries the key of its January, which lets YearLabel
                        // read it in the same way as a month's key.
                        columns.push_back({year * 12, it->second});
                    } else if (lastYear - firstYear < kMaxMonthSpan) {
                        // Years not flown are filled in with empty columns only while the years
                        // themselves span fewer than the limit. With a stray stamp centuries away,
                        // just the years that have missions are drawn.
                        columns.push_back({year * 12, FlightTotals{}});
                    }
                }
            }
        }
        // The caption has to contain "per month", whose nine characters are replaced: when find
        // comes back empty-handed, replace throws.
        if (byYear) caption.replace(caption.find("per month"), 9, "per year");
        auto name = [&](int key) {
            if (key < 0) return std::string("date unknown");
            return byYear ? YearLabel(key) : MonthLabel(key) + " " + YearLabel(key);
        };
        // Decided by the missions and not by the time, so undated missions that add no time to the
        // total still show that they exist.
        if (unknown.missions > 0) columns.push_back({-1, unknown});
        if (columns.empty()) return;

        constexpr double kWidth = 1000, kLeft = 64, kRight = 984, kTop = 26, kPlotBottom = 226;
        constexpr double kHeight = 290;
        long long max = 0;
        for (const Column& column : columns) max = std::max(max, column.totals.seconds);
        const TimeUnit unit = UnitFor(max);
        const double maxUnits = static_cast<double>(max) / static_cast<double>(unit.seconds);
        const double step = NiceStep(maxUnits);
        const double axisMax = std::max(step, std::ceil(maxUnits / step - 1e-9) * step);
        const double scale = (kPlotBottom - kTop) / (axisMax * static_cast<double>(unit.seconds));
        // The 920 units between the edges are shared out equally. With 12 columns each has 76.7
        // and a bar of 53.7; with 60 each has 15.3, and as labels need 34, every third column is
        // labelled.
        const double slot = (kRight - kLeft) / static_cast<double>(columns.size());
        const double barWidth = std::min(slot * 0.7, 56.0);
        // Labels at least 34 units apart: every n-th column is labelled when they are narrow.
        const std::size_t labelEvery =
            static_cast<std::size_t>(std::max(1.0, std::ceil(34.0 / slot)));
        // This holds for up to 14 columns, 65.7 units each; at 15 the values would stand too close
        // together.
        const bool valueLabels = slot >= 64;

        const std::string id = BeginFigure(caption, "", kWidth, kHeight);
        // Goes on with the title BeginFigure left open: each column in words, parted by
        // semicolons.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            *this << (i ? "; " : "") << name(column.key) << " "
                  << ShortDuration(column.totals.seconds);
        }
        *this << "</title>\n";
        // The grid is drawn before the columns, because SVG paints in the order of the markup and
        // the lines would otherwise cross the bars.
        GridLines(kLeft, kRight, kPlotBottom, axisMax, step, static_cast<double>(unit.seconds),
                  scale);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            const double center = kLeft + slot * (static_cast<double>(i) + 0.5);
            const double height = static_cast<double>(column.totals.seconds) * scale;

            *this << "<g><title>" << name(column.key) << ": " << FlightTime(column.totals.seconds)
                  << " in " << words_.Of(column.totals.missions) << "</title>";
            // A column without time gets no bar, but it keeps its group with the tooltip and its
            // label, so the month is still named.
            if (column.totals.seconds > 0) {
                *this << "<rect class=\"" << (column.key < 0 ? "unknown" : "bar") << "\" x=\""
                      << Coord(center - barWidth / 2) << "\" y=\"" << Coord(kPlotBottom - height)
                      << "\" width=\"" << Coord(barWidth) << "\" height=\"" << Coord(height)
                      << "\" rx=\"2\"/>";
            }
            if (valueLabels) {
                *this << "<text x=\"" << Coord(center) << "\" y=\""
                      << Coord(kPlotBottom - height - 6) << "\" text-anchor=\"middle\">"
                      << ShortDuration(column.totals.seconds) << "</text>";
            }
            TimeTick(center, kPlotBottom, column.key, i, labelEvery, byYear, columns.size());
            *this << "</g>\n";
        }
        *this << "<line class=\"base\" x1=\"" << Coord(kLeft) << "\" y1=\"" << Coord(kPlotBottom)
              << "\" x2=\"" << Coord(kRight) << "\" y2=\"" << Coord(kPlotBottom) << "\"/>\n"
              << "<text class=\"axis\" transform=\"translate(16 " << Coord((kTop + kPlotBottom) / 2)
              << ") rotate(-90)\" text-anchor=\"middle\">Time flown (" << unit.name
              << ")</text>\n<text class=\"axis\" x=\"" << Coord((kLeft + kRight) / 2) << "\" y=\""
              << Coord(kHeight - 8) << "\" text-anchor=\"middle\">" << (byYear ? "Year" : "Month")
              << " of the mission&#39;s date stamp</text>\n"
              << "</svg>\n</figure>\n";
    }

    // Victories and aircraft lost per month as pairs of columns, the months without a readable
    // date as the last pair.
    void CombatMonthChart(std::string caption, const std::map<int, MonthCombat>& months) {
        struct Column {
            int key;  // -1: date unknown
            MonthCombat counts;
        };
        std::vector<Column> columns;
        // Key -1, the sorties of unknown date, sorts first and is left out here: it would stretch
        // the span back to year 0. Its column is added at the end.
        std::map<int, MonthCombat> known(months.lower_bound(0), months.end());
        bool byYear = false;
        if (!known.empty()) {
            const int first = known.begin()->first, last = known.rbegin()->first;
            if (last - first >= kMaxMonthSpan) {
                byYear = true;
                std::map<int, MonthCombat> years;
                for (const auto& [key, counts] : known) {
                    // Dividing and multiplying again brings a key down to its year's January:
                    // 24323, December 2026, becomes 24312.
                    years[key / 12 * 12].victories += counts.victories;
                    years[key / 12 * 12].losses += counts.losses;
                }
                known = std::move(years);
            }
            // The distance between neighbouring columns in keys, a month or a whole year, so that
            // one loop can fill in both kinds of chart.
            const int step = byYear ? 12 : 1;
            const int firstKey = known.begin()->first, lastKey = known.rbegin()->first;
            for (int key = firstKey; key <= lastKey; key += step) {
                const auto it = known.find(key);
                if (it != known.end()) {
                    // When the span is too long to fill, keys without figures are stepped over and
                    // only those in the map get a column.
                    columns.push_back({key, it->second});
                } else if ((lastKey - firstKey) / step < kMaxMonthSpan) {
                    columns.push_back({key, MonthCombat{}});
                }
            }
        }
        if (byYear) caption.replace(caption.find("per month"), 9, "per year");
        // Looked up in the map as it was given, since the copy has had this key removed.
        if (const auto unknown = months.find(kUnknownCombatMonth); unknown != months.end()) {
            columns.push_back({-1, unknown->second});
        }
        if (columns.empty()) return;
        auto name = [&](int key) {
            if (key < 0) return std::string("date unknown");
            return byYear ? YearLabel(key) : MonthLabel(key) + " " + YearLabel(key);
        };

        constexpr double kWidth = 1000, kLeft = 64, kRight = 984, kTop = 26, kPlotBottom = 226;
        constexpr double kHeight = 310;
        // Set on the rectangles themselves, in the columns and in the legend, as the style sheet
        // has no class for losses.
        constexpr char kLossFill[] = "#b8412f";
        long long max = 0;
        for (const Column& column : columns) {
            max = std::max({max, column.counts.victories, column.counts.losses});
        }
        // Victories and losses are whole, so the step is too. With neither in any month the axis
        // still runs from 0 to 1, and the scale has something to divide by.
        const double step = std::max(1.0, NiceStep(static_cast<double>(max)));
        const double axisMax =
            std::max(step, std::ceil(static_cast<double>(max) / step - 1e-9) * step);
        const double scale = (kPlotBottom - kTop) / axisMax;
        const double slot = (kRight - kLeft) / static_cast<double>(columns.size());
        // Each half of a pair takes 35 hundredths of the column's room, up to 28 units. They meet
        // in the middle, victories to the left and losses to the right, which leaves 30 hundredths
        // or more as the gap to the next pair.
        const double barWidth = std::min(slot * 0.35, 28.0);
        const std::size_t labelEvery =
            static_cast<std::size_t>(std::max(1.0, std::ceil(34.0 / slot)));

        const std::string id = BeginFigure(caption, "", kWidth, kHeight);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            *this << (i ? "; " : "") << name(columns[i].key) << " "
                  << Plural(columns[i].counts.victories, "victory", "victories") << ", "
                  << Number(columns[i].counts.losses) << " lost";
        }
        *this << "</title>\n";
        // The axis counts single victories and losses, so a tick's value needs no unit to turn it
        // into seconds as the time chart does.
        GridLines(kLeft, kRight, kPlotBottom, axisMax, step, 1.0, scale);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            const double center = kLeft + slot * (static_cast<double>(i) + 0.5);
            const double won = static_cast<double>(column.counts.victories) * scale;
            const double lost = static_cast<double>(column.counts.losses) * scale;
            *this << "<g><title>" << name(column.key) << ": "
                  << Plural(column.counts.victories, "victory", "victories") << ", "
                  << Number(column.counts.losses) << " aircraft lost</title>";
            // A count of zero draws no rectangle on its side, and the other one keeps its place,
            // so the side alone still tells which of the two it is.
            if (column.counts.victories > 0) {
                *this << "<rect class=\"bar\" x=\"" << Coord(center - barWidth) << "\" y=\""
                      << Coord(kPlotBottom - won) << "\" width=\"" << Coord(barWidth)
                      << "\" height=\"" << Coord(won) << "\" rx=\"2\"/>";
            }
            if (column.counts.losses > 0) {
                *this << "<rect fill=\"" << kLossFill << "\" x=\"" << Coord(center) << "\" y=\""
                      << Coord(kPlotBottom - lost) << "\" width=\"" << Coord(barWidth)
                      << "\" height=\"" << Coord(lost) << "\" rx=\"2\"/>";
            }
            TimeTick(center, kPlotBottom, column.key, i, labelEvery, byYear, columns.size());
            *this << "</g>\n";
        }
        // The legend and the axis title share a baseline at 296, below the years that TimeTick
        // writes at 260. The frame is 20 units higher than the other month chart's to make room
        // for them.
        const double legend = kHeight - 14;
        *this << "<line class=\"base\" x1=\"" << Coord(kLeft) << "\" y1=\"" << Coord(kPlotBottom)
              << "\" x2=\"" << Coord(kRight) << "\" y2=\"" << Coord(kPlotBottom) << "\"/>\n"
              << "<text class=\"axis\" transform=\"translate(16 " << Coord((kTop + kPlotBottom) / 2)
              << ") rotate(-90)\" text-anchor=\"middle\">Count</text>\n"
              << "<rect class=\"bar\" x=\"" << Coord(kLeft) << "\" y=\"" << Coord(legend - 10)
              << "\" width=\"12\" height=\"12\" rx=\"2\"/><text class=\"axis\" x=\""
              << Coord(kLeft + 18) << "\" y=\"" << Coord(legend) << "\">Victories</text>"
              << "<rect fill=\"" << kLossFill << "\" x=\"" << Coord(kLeft + 110) << "\" y=\""
              << Coord(legend - 10) << "\" width=\"12\" height=\"12\" rx=\"2\"/>"
              << "<text class=\"axis\" x=\"" << Coord(kLeft + 128) << "\" y=\"" << Coord(legend)
              << "\">Aircraft lost</text>\n"
              << "<text class=\"axis\" x=\"" << Coord((kLeft + kRight) / 2) << "\" y=\""
              << Coord(legend) << "\" text-anchor=\"middle\">" << (byYear ? "Year" : "Month")
              << " of the mission&#39;s date stamp</text>\n"
              << "</svg>\n</figure>\n";
    }

  private:
    // Opens a chart's figure: its caption, the drawing's frame (`svgClass` as an attribute
    // with its blank, or nothing) and its title, which goes on with the chart's values as
    // words after ": ". Gives the figure's id.
    std::string BeginFigure(std::string_view caption, std::string_view svgClass, double width,
                            double height) {
        // The caption is written twice, above the drawing and at the start of its title. The
        // drawing is labelled by the title, so a screen reader tells the caption together with the
        // values.
        const std::string id = NextId();
        *this << "<figure>\n<figcaption id=\"" << id << "-c\">";
        Text(caption);
        *this << "</figcaption>\n<svg" << svgClass << " viewBox=\"0 0 " << Coord(width) << " "
              << Coord(height) << "\" role=\"img\" aria-labelledby=\"" << id
              << "-t\">\n<title id=\"" << id << "-t\">";
        Text(caption);
        *this << ": ";
        return id;
    }

    // The grid of a chart's value axis, a line and its label every `step` up to `axisMax`:
    // a tick's value times `unit` times `scale` is its height above the plot's bottom.
    void GridLines(double left, double right, double plotBottom, double axisMax, double step,
                   double unit, double scale) {
        for (double tick = 0; tick <= axisMax + 1e-9; tick += step) {
            // Heights are subtracted from the bottom because y grows downwards in SVG.
            const std::string y = Coord(plotBottom - tick * unit * scale);
            *this << "<line class=\"grid\" x1=\"" << Coord(left) << "\" y1=\"" << y << "\" x2=\""
                  << Coord(right) << "\" y2=\"" << y << "\"/>"
                  << "<text class=\"tick\" x=\"" << Coord(left - 8) << "\" y=\"" << y
                  << "\" dy=\"4\" text-anchor=\"end\">" << TickLabel(tick) << "</text>\n";
        }
    }

    // The labels under a column of a chart by month or by year: the month (or the year), and
    // the year under every month when there are few, else under the first and under each
    // January; "date unknown" under the column of missions whose date cannot be read.
    void TimeTick(double center, double plotBottom, int key, std::size_t i, std::size_t labelEvery,
                  bool byYear, std::size_t columns) {
        // Comes before everything else, as a negative key has no month name, and whatever
        // labelEvery says, so the last column is never left without its label.
        if (key < 0) {
            *this << "<text class=\"tick\" x=\"" << Coord(center) << "\" y=\""
                  << Coord(plotBottom + 18) << "\" text-anchor=\"middle\">date</text>"
                  << "<text class=\"tick\" x=\"" << Coord(center) << "\" y=\""
                  << Coord(plotBottom + 34) << "\" text-anchor=\"middle\">unknown</text>";
        } else if (i % labelEvery == 0) {
            *this << "<text class=\"tick\" x=\"" << Coord(center) << "\" y=\""
                  << Coord(plotBottom + 18) << "\" text-anchor=\"middle\">"
                  << (byYear ? YearLabel(key) : MonthLabel(key)) << "</text>";
            // With every third column labelled, the labels need not fall on January. One of a
            // year's labelled months then has a remainder of 0, 1 or 2, below labelEvery, and that
            // one carries the year.
            if (!byYear && (columns <= 24 || i == 0 || key % 12 < static_cast<int>(labelEvery))) {
                *this << "<text class=\"tick\" x=\"" << Coord(center) << "\" y=\""
                      << Coord(plotBottom + 34) << "\" text-anchor=\"middle\">" << YearLabel(key)
                      << "</text>";
            }
        }
    }

    const PageOutput& out_;
    CountWords words_;
    std::string buffer_;
    std::size_t size_ = 0;
    int charts_ = 0;
};

// The first `keep` bars as they are, the rest added up as one grey bar.
template <typename Item, typename MakeBar, typename Value>
std::vector<Bar> TopBars(
    const std::vector<Item>& items, std::size_t keep, MakeBar makeBar, Value value,
    const std::string& restName,
    const std::function<Bar(const std::string&, long long, long long)>& makeRest) {
    // The items have to come sorted, largest first, since the first ones are simply taken.
    std::vector<Bar> bars;
    long long rest = 0, restCount = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A single item left over is drawn under its own name rather than as a rest of one. With
        // keep at 10, 11 items give 11 bars, while 12 give 10 bars and a rest of 2.
        if (i < keep || items.size() == keep + 1) {
            bars.push_back(makeBar(items[i]));
        } else {
            rest += value(items[i]);
            ++restCount;
        }
    }
    // Judged by how many were left over and not by their sum, so a rest without any time is still
    // shown.
    if (restCount > 0) bars.push_back(makeRest(restName, rest, restCount));
    return bars;
}

using AircraftRow = std::pair<std::string, FlightTotals>;

// The aircraft, most time flown first (then most missions; equal ones in order of appearance).
std::vector<AircraftRow> SortedAircraft(std::vector<AircraftRow> rows) {
    // Sorting stably leaves equal rows as they came. The server's page takes its rows out of a
    // map, so there they stay in the order of the names.
    std::stable_sort(rows.begin(), rows.end(), [](const AircraftRow& a, const AircraftRow& b) {
        return a.second.seconds != b.second.seconds ? a.second.seconds > b.second.seconds
                                                    : a.second.missions > b.second.missions;
    });
    return rows;
}

std::vector<Bar> AircraftBars(const std::vector<AircraftRow>& sorted, std::size_t keep,
                              const CountWords& words) {
    return TopBars(
        sorted, keep,
        [&words](const AircraftRow& row) {
            // The value is in seconds, which BarChart turns into an axis of hours, minutes or
            // seconds when it is called with timeAxis set. The tooltip tells the exact time next
            // to the rounded down label.
            return Bar{row.first, row.second.seconds, ShortDuration(row.second.seconds),
                       row.first + ": " + FlightTime(row.second.seconds) + " in " +
                           words.Of(row.second.missions),
                       "bar"};
        },
        [](const AircraftRow& row) { return row.second.seconds; }, "other aircraft",
        [](const std::string& name, long long seconds, long long count) {
            return Bar{name, seconds, ShortDuration(seconds),
                       Plural(count, "other aircraft", "other aircraft") + ", " +
                           FlightTime(seconds) + " in all",
                       "other"};
        });
}

// The pilot's aircraft, most flown first.
std::vector<AircraftRow> AircraftOf(const PilotLogbook& pilot) {
    // Relies on the order the summary gives: the chart keeps the first ones and adds up the
    // others, and the server's table names the first as the aircraft most flown.
    std::vector<AircraftRow> rows;
    for (const AircraftTally& a : pilot.summary.MostFlownFirst()) {
        rows.emplace_back(ToUtf8(a.aircraft), FlightTotals{a.missions, a.seconds});
    }
    return rows;
}

std::vector<Bar> OutcomeBars(const PilotLogbook& pilot, const CountWords& words) {
    using Row = std::pair<std::string, long long>;
    std::vector<Row> outcomes;
    for (const OutcomeCount& row : pilot.outcomes) {
        outcomes.emplace_back(ToUtf8(row.group), row.missions);
    }
    // Groups with equal counts stay in the order in which the pilot first had them, since Add puts
    // new groups at the end.
    std::stable_sort(outcomes.begin(), outcomes.end(),
                     [](const Row& a, const Row& b) { return a.second > b.second; });
    // "other" always goes last, whatever its count.
    std::vector<Row> rows;
    // Collects the group that PilotLogbook::Add falls back on when a logbook has too many
    // outcomes. It stays out of the ranking, where a large count would put it ahead of outcomes
    // that have a name.
    long long other = 0;
    for (Row& row : outcomes) {
        if (row.first == "other") {
            other += row.second;
        } else {
            rows.push_back(std::move(row));
        }
    }
    // An outcome's words are not cut inside a word.
    auto makeBar = [&words](const std::string& name, long long count, const char* style) {
        // The label may be cut, but the tooltip has the whole group, so two outcomes that look the
        // same on the chart can still be told apart.
        return Bar{ShortenAtWord(name, kLabelChars), count, Number(count),
                   name + ": " + words.Of(count), style};
    };
    std::vector<Bar> bars = TopBars(
        rows, kOutcomeBars, [&](const Row& row) { return makeBar(row.first, row.second, "bar"); },
        [](const Row& row) { return row.second; }, "other",
        [&](const std::string& name, long long count, long long) {
            // Joins the two kinds of rest: if the rows past the limit hold 5 missions and the
            // logbook's own "other" holds 3, a single bar of 8 is drawn.
            return makeBar(name, count + other, "other");
        });
    // When no row was left over, TopBars made no bar for the rest, and the logbook's "other" needs
    // one of its own. If it did make one, the count is already in it and must not be drawn again.
    if (other > 0 && (bars.empty() || bars.back().label != "other")) {
        bars.push_back(makeBar("other", other, "other"));
    }
    return bars;
}

std::string DateOrDash(const WideText& stamp) {
    // Only a missing stamp becomes a dash. One that is there but cannot be read as a date is shown
    // as the log wrote it.
    return stamp.empty() ? std::string(kDash) : StampText(ToUtf8(stamp));
}

std::vector<std::pair<std::string, std::string>> PilotStats(const PilotLogbook& pilot,
                                                            const CountWords& words) {
    std::vector<std::pair<std::string, std::string>> stats = {
        {words.heading, Number(pilot.Totals().missions)},
        {"Time flown", FlightTime(pilot.Totals().seconds)},
        {"Aircraft", Number(static_cast<long long>(pilot.summary.aircraft.size()))},
        {"First mission", DateOrDash(pilot.summary.firstDate)},
        {"Last mission", DateOrDash(pilot.summary.lastDate)}};
    // With every sortie reported, a seat taken and left at once is counted apart, as the
    // summary counts it.
    if (pilot.summary.seatChangesApart) {
        // Placed second, right behind the number of sorties, from which these are kept apart.
        stats.insert(stats.begin() + 1, {"Seat changes", Number(pilot.summary.seatChanges)});
    }
    return stats;
}

std::vector<std::pair<std::string, std::string>> CombatStats(const CombatFigures& f) {
    // Serves one pilot and the sum of all alike. The ratios are worked out from the figures passed
    // in, so for the server they are ratios of the sums and not a mean of the pilots' own. Without
    // a death or a loss they show a dash.
    return {{"Seats taken", Number(f.sorties)},
            {"Airborne", FlightTime(f.airborneSeconds)},
            {"Air victories", Number(f.air)},
            {"Shared victories", Number(f.shared)},
            {"Ground victories", Number(f.ground)},
            {"Losses", Number(f.losses)},
            {"Deaths", Number(f.deaths)},
            {"Captures", Number(f.captures)},
            {"Victories per death", PageRatio(f.PerDeath())},
            {"Victories per aircraft lost", PageRatio(f.PerAircraftLost())}};
}

// The cells of a mission's row, from its date on.
void MissionCells(Page& page, const LogbookMission& m) {
    // Writes seven cells that have to match kMissionColumns in number and order. The row itself,
    // and a cell with the pilot's name before these, are left to the caller.
    page << "<td class=\"nowrap\">";
    page.Text(StampText(m.date));
    page << "</td><td>";
    page.Text(m.mission);
    page << "</td><td class=\"nowrap\">";
    page.Text(m.start);
    page << "</td><td class=\"nowrap\">";
    page.Text(m.end);
    page << "</td><td class=\"num\">";
    page.Text(m.elapsed);
    page << "</td><td>";
    page.Text(m.aircraft);
    page << "</td><td>";
    page.Text(m.status);
    page << "</td>";
}

// Shared by the table of missions and the one of clocks out of order, both of which fill it
// through MissionCells.
constexpr char kMissionColumns[] =
    "<th scope=\"col\">Date</th><th scope=\"col\">Mission</th><th scope=\"col\">Start</th>"
    "<th scope=\"col\">End</th><th scope=\"col\" class=\"num\">Elapsed</th>"
    "<th scope=\"col\">Aircraft</th><th scope=\"col\">Outcome</th>";

void MissionTable(Page& page, const PilotLogbook& pilot) {
    // The list holds the seat changes as well, so its length can be greater than the number of
    // missions on the cards; the caption says how many are among them.
    page << "<div class=\"table-wrap\">\n<table id=\"missions\">\n<caption>"
         << page.Words().Of(static_cast<long long>(pilot.missions.size()))
         << " in the order of the log"
         << (pilot.summary.seatChanges > 0
                 ? ", " + Plural(pilot.summary.seatChanges, "seat change", "seat changes") +
                       " among them"
                 : std::string())
         << "</caption>\n<thead><tr>" << kMissionColumns << "</tr></thead>\n<tbody>\n";
    for (const LogbookMission& m : pilot.missions) {
        page << "<tr>";
        MissionCells(page, m);
        page << "</tr>\n";
    }
    page << "</tbody>\n</table>\n</div>\n";
}

// The missions whose end clock comes before their start, with the pilot's name on a server's
// page; nothing when there are none. The rows stop once the page is `listEnd` bytes long, and a
// line counts those left out.
void ClockOutOfOrderList(Page& page, std::span<const PilotLogbook* const> pilots, bool named,
                         std::size_t listEnd = SIZE_MAX) {
    // Counted before anything is written, since the sentence above the table gives the number, and
    // without any the whole section is left out.
    long long count = 0;
    for (const PilotLogbook* pilot : pilots) {
        count += static_cast<long long>(pilot->clockOutOfOrder.size());
    }
    if (count == 0) return;
    page << "<section>\n<h2>Clock out of order</h2>\n<p class=\"note\" id=\"clock-out-of-order\">"
         << Number(count) << " "
         << (count == 1 ? page.Words().one + std::string(" ends")
                        : page.Words().many + std::string(" end"))
         << " at a clock earlier than its start by less than 12 hours: lines out of order, not "
            "midnight passing. Their time is not counted in the time flown.</p>\n"
         << "<div class=\"table-wrap\">\n<table id=\"clock-out-of-order-missions\">\n<thead><tr>"
         << (named ? "<th scope=\"col\">Pilot</th>" : "") << kMissionColumns
         << "</tr></thead>\n<tbody>\n";
    long long leftOut = 0;
    for (const PilotLogbook* pilot : pilots) {
        for (const LogbookMission& m : pilot->clockOutOfOrder) {
            // Tested before each row, so the page can pass the limit by one row at most in here.
            // The loops run on to count what is left out. On a pilot's own page the limit is the
            // largest number there is and stops nothing.
            if (page.Size() >= listEnd) {
                ++leftOut;
                continue;
            }
            page << "<tr>";
            if (named) {
                page << "<td>";
                page.Text(pilot->name);
                page << "</td>";
            }
            MissionCells(page, m);
            page << "</tr>\n";
        }
    }
    page << "</tbody>\n</table>\n</div>\n";
    if (leftOut > 0) {
        page << "<p class=\"note\" id=\"clock-untabled\">" << page.Words().Of(leftOut)
             << " left out of the table, which would be too large to open.</p>\n";
    }
    page << "</section>\n";
}

}  // namespace

namespace {

constexpr WideView kOutcomeEllipsis = u" \u2026";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The outcome's group as a part of its text: where it starts, how long it is, and whether
// words are left out after it.
struct GroupSpan {
    // The length runs to the end of the last word kept, with the blanks between words but not
    // those after them. A length of 0 stands for a status without words.
    std::size_t start = 0;
    std::size_t length = 0;
    bool more = false;
};

// FNV-1a of the group's text as OutcomeGroup writes it.
std::uint64_t GroupKey(WideView group) {
    // Works on whole UTF-16 units instead of bytes. It only speeds up the search for a group: Add
    // compares the text as well, so two groups that share a hash are still kept apart.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char16_t c : group) {
        hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
    }
    return hash;
}

std::uint64_t GroupKey(WideView status, const GroupSpan& span) {
    // Gives what hashing the text built by OutcomeGroup would give, without building it: the hash
    // is carried on through the ellipsis. The two have to agree, or Add would miss the quick match
    // and have to build and compare the text for each mission.
    if (span.length == 0) return GroupKey(u"no outcome");
    std::uint64_t hash = GroupKey(status.substr(span.start, span.length));
    if (span.more) {
        for (const char16_t c : kOutcomeEllipsis) {
            hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
        }
    }
    return hash;
}

// Takes the first three words, or fewer if one of them is "by". "killed by flak" keeps "killed by"
// and marks that more follows; "landed" is kept whole with nothing after it. In this way outcomes
// that differ only in who or where fall into one group.
GroupSpan FindGroup(WideView status) {
    constexpr int kMaxWords = 3;
    GroupSpan span;
    std::size_t pos = 0;
    while (pos < status.size() && IsBlank(status[pos])) ++pos;
    span.start = pos;
    for (int words = 0; pos < status.size(); ++words) {
        // Blanks have been skipped by now, so getting here means that a fourth word does exist;
        // blanks at the end of the text do not count as more.
        if (words == kMaxWords) {
            span.more = true;
            break;
        }
        const std::size_t begin = pos;
        while (pos < status.size() && !IsBlank(status[pos])) ++pos;
        // Moved forward after each word, before the blanks behind it are skipped, so the group
        // never ends in a blank.
        span.length = pos - span.start;
        const bool by = status.substr(begin, pos - begin) == u"by";
        while (pos < status.size() && IsBlank(status[pos])) ++pos;
        // Who did it is another side each time.
        if (by) {
            // A status that ends with "by" names nobody, so nothing is left out and no ellipsis is
            // added.
            span.more = pos < status.size();
            break;
        }
    }
    return span;
}

bool InGroup(const WideText& group, WideView status, const GroupSpan& span) {
    // The fixed words have to be the same here, in GroupKey and in OutcomeGroup.
    if (span.length == 0) return group == u"no outcome";
    const WideView words = status.substr(span.start, span.length);
    if (!span.more) return group == words;
    // With the length equal to the sum of both parts, the start and the end together cover the
    // whole group, and no text has to be put together for the comparison.
    return group.size() == words.size() + kOutcomeEllipsis.size() && group.starts_with(words) &&
           group.ends_with(kOutcomeEllipsis);
}

// Whether `word` (lower case ASCII) stands in `text` as whole words, in any letter case.
bool HoldsWords(WideView text, std::u16string_view word) {
    // Only the text is lowered, and only its ASCII letters, which is why the words looked for must
    // be in lower case already.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    auto letter = [&](char16_t c) {
        return (lower(c) >= u'a' && lower(c) <= u'z') || (c >= u'0' && c <= u'9');
    };
    // The end is tested by adding and not by subtracting, as the sizes are unsigned and a text
    // shorter than the words would wrap round.
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < word.size() && lower(text[at + i]) == word[i]) ++i;
        // A letter or digit on either side means part of a longer word: "landed" is found in
        // "Landed." but not in "crashlanded". Characters outside ASCII count as an edge.
        if (i == word.size() && (at == 0 || !letter(text[at - 1])) &&
            (at + i == text.size() || !letter(text[at + i]))) {
            return true;
        }
    }
    return false;
}

// The mission as the page lists it.
LogbookMission LineOf(const MissionRecord& mission) {
    // Filled by position, so the order has to follow the fields of LogbookMission. A mission
    // without a status gets an empty outcome along with the flag that says so.
    return {ToUtf8(mission.dateStamp),
            ToUtf8(mission.missionName),
            ToUtf8(mission.startClock),
            ToUtf8(mission.endClock),
            ToUtf8(ElapsedColumn(mission)),
            ToUtf8(mission.aircraft),
            ToUtf8(mission.hasStatus ? WideView(mission.statusText) : WideView()),
            mission.hasStatus};
}

}  // namespace

// Leaves it to the summary to judge the mission and learns the verdict by comparing its counters
// before and after: the time that counted, whether it was a seat change and whether its clock was
// out of order. The months and the lists therefore follow the summary's rules without repeating
// them.
void PilotLogbook::Add(const MissionRecord& mission) {
    const long long before = summary.seconds;
    const long long outOfOrderBefore = summary.clockOutOfOrder;
    const long long seatChangesBefore = summary.seatChanges;
    summary.Add(mission);
    const long long flown = summary.seconds - before;
    // A seat change is listed with the missions but counted in no month and no outcome.
    if (summary.seatChanges != seatChangesBefore) {
        // Leaves before the months and outcomes, or their counts would come to more than the
        // missions in the totals.
        if (keepMissions) missions.push_back(LineOf(mission));
        return;
    }

    const auto date = ParseDateStamp(mission.dateStamp);
    const int month = date ? date->year * 12 + date->month - 1 : kUnknownMonth;
    // A run of missions in the same month is added up in open_ and written to the months only when
    // another month comes, which spares a search for each mission.
    if (month != openMonth_) {
        CloseMonth();
        openMonth_ = month;
    }
    ++open_.missions;
    // The time the summary accepted, not the difference of the clocks: a mission whose time does
    // not count adds itself to the month but no seconds.
    open_.seconds += flown;

    // Only an outcome that ends the flight has a group of its own.
    const WideView status = mission.hasStatus && EndsFlight(mission.statusText)
                                ? WideView(mission.statusText)
                                : WideView();
    // A status that does not end the flight was replaced by an empty one above, so it lands in "no
    // outcome" with the missions that have none.
    const GroupSpan span = FindGroup(status);
    const std::uint64_t key = GroupKey(status, span);
    // The hash is compared first, so the text is looked at only where it agrees.
    auto outcome = std::find_if(outcomes.begin(), outcomes.end(), [&](const OutcomeCount& row) {
        return row.key == key && InGroup(row.group, status, span);
    });
    if (outcome == outcomes.end()) {
        // The text of a group is built only here, when the quick search found nothing. Once there
        // are kMaxOutcomeGroups rows, any further outcome is counted as "other", which can add
        // just one row more however many different texts the log holds.
        const WideText group =
            outcomes.size() >= kMaxOutcomeGroups ? WideText(u"other") : OutcomeGroup(status);
        // A second search, by text: the group may have become "other" in the line before, and that
        // row is not found by the key of the mission's own status.
        outcome = std::find_if(outcomes.begin(), outcomes.end(),
                               [&](const OutcomeCount& row) { return row.group == group; });
        if (outcome == outcomes.end()) {
            // The iterator is at the end, so the row is appended and the order of first appearance
            // is kept. Inserting may move the rows, so the iterator is taken anew from the result.
            outcome = outcomes.insert(outcome, OutcomeCount{group, 0, GroupKey(group)});
        }
    }
    ++outcome->missions;

    const bool outOfOrder = summary.clockOutOfOrder != outOfOrderBefore;
    // Kept whether or not the logbook keeps its missions, as the page lists these even where it
    // has no table of missions. With keepMissions set the mission is in both lists.
    if (outOfOrder) clockOutOfOrder.push_back(LineOf(mission));
    if (keepMissions) missions.push_back(LineOf(mission));
}

void PilotLogbook::CloseMonth() {
    // Nothing has been added yet, so there is nothing to put away.
    if (openMonth_ == kNoMonth) return;
    FlightTotals* into = &dateUnknown_;
    if (openMonth_ != kUnknownMonth) {
        auto it = months_.end();
        // Missions in the order of time meet this case, which needs no search. When the log goes
        // back to an earlier month, the search below finds its row or the place for a new one, so
        // the months stay sorted, as that search itself needs.
        if (months_.empty() || months_.back().first < openMonth_) {
            it = months_.insert(it, {openMonth_, FlightTotals{}});
        } else {
            it = std::lower_bound(months_.begin(), months_.end(), openMonth_,
                                  [](const auto& row, int key) { return row.first < key; });
            if (it == months_.end() || it->first != openMonth_) {
                it = months_.insert(it, {openMonth_, FlightTotals{}});
            }
        }
        // Points into the vector, so nothing may be inserted between here and the two additions.
        into = &it->second;
    }
    into->missions += open_.missions;
    into->seconds += open_.seconds;
    // Empties the sums but leaves openMonth_ as it was; Add sets it right after. Without that, the
    // next mission would be added to a month already put away.
    open_ = {};
}

std::map<int, FlightTotals> PilotLogbook::Months() const {
    // Puts the month still open into a copy, so the months can be asked for at any time, even
    // between two missions, without changing the logbook.
    std::map<int, FlightTotals> months(months_.begin(), months_.end());
    // An open month of unknown date has no place in this map and is added by DateUnknown instead.
    if (openMonth_ >= 0) {
        // Added and not set, because the month may have been closed before and opened again.
        months[openMonth_].missions += open_.missions;
        months[openMonth_].seconds += open_.seconds;
    }
    return months;
}

FlightTotals PilotLogbook::DateUnknown() const {
    FlightTotals unknown = dateUnknown_;
    // The counterpart of Months: between them the two hold each mission they count once, including
    // those not yet put away.
    if (openMonth_ == kUnknownMonth) {
        unknown.missions += open_.missions;
        unknown.seconds += open_.seconds;
    }
    return unknown;
}

bool EndsFlight(WideView status) {
    // In lower case, as HoldsWords expects. Those of two or more words match only with a single
    // blank between them. Whatever else the status says around them does not matter: "Crashed near
    // the base" ends a flight, "in flight" does not.
    static constexpr std::u16string_view kEnds[] = {
        u"landed",  u"crashed", u"shot down",    u"killed",    u"captured", u"bailed out",
        u"ditched", u"kia",     u"hit the silk", u"destroyed", u"was lost",
    };
    return std::any_of(std::begin(kEnds), std::end(kEnds),
                       [&](std::u16string_view words) { return HoldsWords(status, words); });
}

WideText OutcomeGroup(WideView status) {
    // The text for the same span that GroupKey hashes and InGroup compares, so all three have to
    // change together: "killed by flak" becomes "killed by" with a blank and the ellipsis.
    const GroupSpan span = FindGroup(status);
    if (span.length == 0) return u"no outcome";
    WideText group(status.substr(span.start, span.length));
    if (span.more) group += kOutcomeEllipsis;
    return group;
}

std::string EscapeHtml(std::string_view utf8) {
    std::string out;
    // The least the result can need when nothing is replaced by something shorter; the entities
    // make it grow from there.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // Quotes are replaced as well, so the text can also stand inside an attribute's value.
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // Tabs and line ends are the only control characters passed on; HTML takes them as
            // blanks.
            case '\t':
            case '\n':
            case '\r':
                out.push_back(c);
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    // U+FFFD, the replacement character: the other control characters have no
                    // place in HTML text, and dropping them silently would hide that something was
                    // there.
                    out += "\xEF\xBF\xBD";
                } else if (byte == 0xC2 && i + 1 < utf8.size() &&
                           static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
                    out += "\xEF\xBF\xBD";  // a C1 control, U+0080 to U+009F
                    // Skips the second byte of the pair. Copied on its own it would be a
                    // continuation byte without a start, and the page would no longer be valid
                    // UTF-8. From 0xC2 0xA0 on, the no-break space, the pairs are printable and
                    // pass through.
                    ++i;
                } else {
                    out.push_back(c);
                }
        }
    }
    return out;
}

namespace {

// A row of the table of pilots by victories: the pilot's place and figures, without the months.
struct CombatRow {
    CombatRow(std::size_t at, const CombatFigures& f)
        : place(at),
          sorties(f.sorties),
          airborneSeconds(f.airborneSeconds),
          air(f.air),
          shared(f.shared),
          ground(f.ground),
          losses(f.losses),
          deaths(f.deaths),
          captures(f.captures) {}

    // Puts the numbers back into the type that knows how to work out the victories and the ratios,
    // so the table uses the same sums as the cards. The months stay empty.
    CombatFigures Figures() const {
        CombatFigures f;
        f.sorties = sorties;
        f.airborneSeconds = airborneSeconds;
        f.air = air;
        f.shared = shared;
        f.ground = ground;
        f.losses = losses;
        f.deaths = deaths;
        f.captures = captures;
        return f;
    }

    std::size_t place;
    long long sorties, airborneSeconds, air, shared, ground, losses, deaths, captures;
};

// Whether a row comes before another: most victories first, then most air victories, then
// fewest aircraft lost, then the pilot's place.
bool RowBefore(const CombatRow& a, const CombatRow& b) {
    // The place settles what the figures leave equal, and no two rows share one, so the order has
    // no ties and the table comes out the same whatever way the heap went.
    const long long x = a.air + a.shared + a.ground, y = b.air + b.shared + b.ground;
    if (x != y) return x > y;
    if (a.air != b.air) return a.air > b.air;
    if (a.losses != b.losses) return a.losses < b.losses;
    return a.place < b.place;
}

// The fewest bytes a row of the table takes: its markup and twelve cells, the time airborne
// written "00:00:00" at least.
constexpr std::size_t kLeastCombatRowBytes = 400;

// The server's victories and losses per month and the pilots by victories, of the pilots on
// the page; the table stops past `listBytes`, as the pilots table does. The book is read once,
// in the order of the places: the figures of the pilots at `sectionPlaces` (in that order) are
// kept for their sections and returned.
std::vector<CombatFigures> CombatSection(Page& page, const ServerPilots& pilots,
                                         const CombatBook& book, std::size_t listBytes,
                                         const std::vector<std::size_t>& sectionPlaces) {
    // Of the pilots by victories, only those the table's bytes can hold are kept (as a heap
    // whose first is the last of them); the others are counted.
    const std::size_t most = listBytes / kLeastCombatRowBytes + 1;
    // With 1000000 bytes to fill, at most 2501 rows are kept, however many pilots the server has.
    // There is room for one row at least, even when listBytes is 0.
    std::vector<CombatRow> rows;
    long long flown = 0;
    CombatFigures all;
    std::vector<CombatFigures> sections(sectionPlaces.size());
    std::size_t nextSection = 0;
    for (std::size_t i = 0; i < pilots.size(); ++i) {
        // Goes by place and not by time flown, because Find passes over the book in the order of
        // the pilot list and would start again for each name that comes too early. What it returns
        // lasts until the next call, so whatever is needed later is copied.
        const CombatFigures* figures = book.Find(FromUtf8(pilots[i].name));
        // One step forward for each match is enough because sectionPlaces is in rising order; a
        // place out of order would hold up all those after it. A pilot whom the book does not have
        // keeps the zeros.
        if (nextSection < sectionPlaces.size() && sectionPlaces[nextSection] == i) {
            if (figures) sections[nextSection] = *figures;
            ++nextSection;
        }
        if (!figures || figures->sorties == 0) continue;
        // The sum takes in every pilot with a sortie, including those whose row is dropped below,
        // so the cards and the chart speak for the whole server.
        all.Append(*figures);
        ++flown;
        const CombatRow row(i, *figures);
        // The front of the heap is the last of the rows kept. When the heap is full, a row that
        // does not come before it could not stay, so it is not even added.
        if (rows.size() == most && !RowBefore(row, rows.front())) continue;
        rows.push_back(row);
        std::push_heap(rows.begin(), rows.end(), RowBefore);
        // The new row goes in first and the last one is then taken out, so the heap holds one row
        // more than allowed for a moment only.
        if (rows.size() > most) {
            std::pop_heap(rows.begin(), rows.end(), RowBefore);
            rows.pop_back();
        }
    }
    std::sort_heap(rows.begin(), rows.end(), RowBefore);
    page << "<section id=\"combat\">\n<h2>Victories and losses</h2>\n";
    // At least one row is kept as soon as any pilot has a sortie, so no rows means no sorties at
    // all. The figures returned are then all zeros.
    if (rows.empty()) {
        page << "<p class=\"note\">No sortie of the kinds asked for in the log.</p>\n</section>\n";
        return sections;
    }
    page.Stats(CombatStats(all), "Combat");
    page.CombatMonthChart("Victories and aircraft lost per month, all pilots", all.months);
    page << "<div class=\"table-wrap\">\n<table id=\"combat-pilots\" class=\"sortable\">\n"
         << "<caption>Most victories first (air, shared and ground together)</caption>\n"
         << "<thead><tr><th scope=\"col\">Pilot</th>"
         << "<th scope=\"col\" class=\"num\">Seats taken</th>"
         << "<th scope=\"col\" class=\"num\">Airborne</th>"
         << "<th scope=\"col\" class=\"num\" aria-sort=\"descending\">Victories</th>"
         << "<th scope=\"col\" class=\"num\">Air</th>"
         << "<th scope=\"col\" class=\"num\">Shared</th>"
         << "<th scope=\"col\" class=\"num\">Ground</th>"
         << "<th scope=\"col\" class=\"num\">Losses</th>"
         << "<th scope=\"col\" class=\"num\">Deaths</th>"
         << "<th scope=\"col\" class=\"num\">Captures</th>"
         << "<th scope=\"col\" class=\"num\">Per death</th>"
         << "<th scope=\"col\" class=\"num\">Per aircraft lost</th></tr></thead>\n<tbody>\n";
    // Counted from here, so the cards and the chart above do not use up the bytes of the rows.
    const std::size_t listEnd = page.Size() + listBytes;
    // Starts with the pilots the heap has turned away; rows that no longer fit are added in the
    // loop. The line below the table gives both together.
    long long leftOut = flown - static_cast<long long>(rows.size());
    // A ratio without a death or a loss sorts above every other.
    const auto order = [](std::optional<double> r) {
        return r ? RatioText(r) : std::string("1e300");
    };
    // The bare number goes beside the text for the script to sort by: a time written with colons
    // would not sort as a number.
    const auto cell = [&page](long long value, const std::string& text) {
        page << "<td class=\"num\" data-v=\"" << Number(value) << "\">" << text << "</td>";
    };
    for (const CombatRow& row : rows) {
        const std::size_t i = row.place;
        const CombatFigures f = row.Figures();
        // Once reached the size no longer grows, so all rows after this one are counted as well.
        // They have fewer victories or come later among equals.
        if (page.Size() >= listEnd) {
            ++leftOut;
            continue;
        }
        page << "<tr><th scope=\"row\">";
        page.Text(pilots[i].name);
        page << "</th>";
        cell(f.sorties, Number(f.sorties));
        cell(f.airborneSeconds, FlightTime(f.airborneSeconds));
        for (const long long value :
             {f.Victories(), f.air, f.shared, f.ground, f.losses, f.deaths, f.captures}) {
            cell(value, Number(value));
        }
        page << "<td class=\"num\" data-v=\"" << order(f.PerDeath()) << "\">"
             << PageRatio(f.PerDeath()) << "</td><td class=\"num\" data-v=\""
             << order(f.PerAircraftLost()) << "\">" << PageRatio(f.PerAircraftLost())
             << "</td></tr>\n";
    }
    page << "</tbody>\n</table>\n</div>\n";
    if (leftOut > 0) {
        page << "<p class=\"note\" id=\"combat-untabled\">" << Plural(leftOut, "pilot", "pilots")
             << " with fewer victories are left out of the table, which would be too large to "
                "open.</p>\n";
    }
    page << "</section>\n";
    return sections;
}

}  // namespace

void WritePilotPage(const PilotLogbook& pilot, const PageSource& source, const PageOutput& out,
                    const CombatFigures* combat) {
    // The words follow the summary: when it counts seat changes apart, every sortie is reported
    // and the page speaks of sorties.
    Page page(out, WordsFor(pilot.summary.seatChangesApart));
    page.Begin("Logbook of " + pilot.name, source);
    page.Header("Logbook of " + pilot.name, source);
    page.Stats(PilotStats(pilot, page.Words()), "Totals");
    // A null pointer means that no combat figures were asked for, which is different from figures
    // of zero: those are shown.
    if (combat) page.Stats(CombatStats(*combat), "Combat");

    // Ends the page early, still through End, so that it is closed and flushed. Charts and tables
    // without a mission would only be empty frames.
    if (pilot.Totals().missions == 0) {
        page << "<p class=\"note\">No mission of the kinds asked for in the log.</p>\n";
        page.End(false);
        return;
    }
    page << "<section aria-label=\"Charts\">\n<h2>Where the hours went</h2>\n";
    // Both parts are passed, since the undated missions are not among the months and the chart
    // would otherwise show less time than the cards.
    page.MonthChart("Time flown per month", pilot.Months(), pilot.DateUnknown());
    page << "<div class=\"charts\">\n";
    page.BarChart("Time flown per aircraft",
                  AircraftBars(AircraftOf(pilot), kPilotAircraftBars, page.Words()), true);
    page.BarChart("Outcomes", OutcomeBars(pilot, page.Words()), false);
    page << "</div>\n</section>\n<section>\n<h2>" << page.Words().heading << "</h2>\n";
    MissionTable(page, pilot);
    page << "</section>\n";
    // The list takes pointers to several pilots, for the server's page; here it gets an array of
    // one and leaves out the name column.
    const PilotLogbook* const one[] = {&pilot};
    ClockOutOfOrderList(page, one, false);
    page.End(false);
}

// Every pilot has a logbook here. slotOf_ stays empty, and this is how the other methods know that
// a place is itself the index into the logbooks.
ServerPilots::ServerPilots(std::span<const PilotLogbook> all) : kept_(all), count_(all.size()) {}

// slotOf gives, for each place, the index of its logbook or kNameOnly. For the latter only the
// name can be had, so such a pilot shows as one without missions.
ServerPilots::ServerPilots(std::span<const PilotLogbook> kept, std::vector<std::uint32_t> slotOf,
                           std::function<std::string(std::size_t)> nameOf)
    : kept_(kept),
      slotOf_(std::move(slotOf)),
      count_(slotOf_.size()),
      fill_([nameOf = std::move(nameOf)](std::size_t place, PilotLogbook& pilot) {
          pilot.name = nameOf(place);
      }) {
    // An empty list needs no slots: every pilot would count as kept.
    if (slotOf_.empty()) kept_ = {};
}

// For sums made beforehand: the totals are asked of totalsOf and a logbook that is not kept is
// made by fill when it is needed. The slots work as above.
ServerPilots::ServerPilots(std::span<const PilotLogbook> kept, std::vector<std::uint32_t> slotOf,
                           std::function<FlightTotals(std::size_t)> totalsOf, ServerSums sums,
                           std::function<void(std::size_t, PilotLogbook&)> fill)
    : kept_(kept),
      slotOf_(std::move(slotOf)),
      count_(slotOf_.size()),
      fill_(std::move(fill)),
      totalsOf_(std::move(totalsOf)),
      sums_(std::move(sums)) {
    // The same guard as above: with no slots each place would be taken as an index into kept.
    if (slotOf_.empty()) kept_ = {};
}

FlightTotals ServerPilots::Totals(std::size_t place) const {
    // Having sums means that pilots without a kept logbook may still have flown, so the totals
    // come from the function and not from the slots. No logbook has to be made for it, which
    // matters because sorting asks for totals again and again.
    if (sums_) return totalsOf_(place);
    if (slotOf_.empty()) return kept_[place].Totals();
    // Without sums, a pilot known by name only counts as having flown nothing.
    return slotOf_[place] == kNameOnly ? FlightTotals{} : kept_[slotOf_[place]].Totals();
}

// For a pilot who is not kept, the reference is to the one shared object named_, which the next
// such call fills with someone else. Use it up before asking for another pilot, and do not store
// its address.
const PilotLogbook& ServerPilots::operator[](std::size_t place) const {
    if (slotOf_.empty()) return kept_[place];
    if (slotOf_[place] != kNameOnly) return kept_[slotOf_[place]];
    // fill_ may have put a whole logbook in here last time, so it starts from an empty one.
    // Without sums only the name is ever written, and the next name simply takes its place.
    if (sums_) named_ = PilotLogbook(std::string(), false);
    fill_(place, named_);
    return named_;
}

void ServerSums::Add(const PilotLogbook& pilot) {
    totals.missions += pilot.Totals().missions;
    totals.seconds += pilot.Totals().seconds;
    // Months and DateUnknown include the month a logbook still has open, so a pilot can be added
    // without closing anything first.
    for (const auto& [key, month] : pilot.Months()) {
        months[key].missions += month.missions;
        months[key].seconds += month.seconds;
    }
    const FlightTotals unknown = pilot.DateUnknown();
    dateUnknown.missions += unknown.missions;
    dateUnknown.seconds += unknown.seconds;
    for (const AircraftTally& flown : pilot.summary.aircraft) {
        const std::string name = ToUtf8(flown.aircraft);
        aircraft[name].missions += flown.missions;
        aircraft[name].seconds += flown.seconds;
        // Counts the pilots of an aircraft, provided a summary has one tally for each aircraft.
        // The name is the same key as in the aircraft map, so each name there has its entry here.
        ++aircraftPilots[name];
    }
    // 0 stands for a stamp that cannot be read and also for none found so far, so an unreadable
    // date never becomes the first. The stamp is kept as text beside its number, because the page
    // shows it as the log wrote it.
    if (const long long o = StampOrder(pilot.summary.firstDate);
        o && (!firstOrder || o < firstOrder)) {
        firstOrder = o;
        first = pilot.summary.firstDate;
    }
    // Needs no test for an empty start as the first date does, since any readable stamp is above
    // 0. Equal stamps keep the one found first.
    if (const long long o = StampOrder(pilot.summary.lastDate); o && o > lastOrder) {
        lastOrder = o;
        last = pilot.summary.lastDate;
    }
}

std::vector<std::uint32_t> PilotsByTimeFlown(
    std::size_t count, const std::function<FlightTotals(std::size_t)>& totalsOf) {
    // Sorts places and leaves the logbooks where they are. Pilots with equal time and missions
    // stay in the order of the list. totalsOf is called twice for each comparison, so it has to
    // give the same answer every time. The places are kept in 32 bits, which the count must fit.
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const FlightTotals x = totalsOf(a), y = totalsOf(b);
        return x.seconds != y.seconds ? x.seconds > y.seconds : x.missions > y.missions;
    });
    return order;
}

void WriteServerPage(std::span<const PilotLogbook> pilots, const PageSource& source,
                     const PageOutput& out, std::string_view emptyNote,
                     const ServerPageLimits& limits, const CombatBook* combat) {
    WriteServerPage(ServerPilots(pilots), source, out, emptyNote, limits, combat);
}

void WriteServerPage(const ServerPilots& pilots, const PageSource& source, const PageOutput& out,
                     std::string_view emptyNote, const ServerPageLimits& limits,
                     const CombatBook* combat) {
    // The pilots table, the choice of sections, the list of clocks and the sections all walk this
    // one order, so a link in the table and the section it leads to go by the same ranking.
    const std::vector<std::uint32_t> order =
        PilotsByTimeFlown(pilots.size(), [&](std::size_t i) { return pilots.Totals(i); });
    // The sums, when not made beforehand: those without a logbook add nothing.
    ServerSums summed;
    // Null when the pilots came without sums. They are then added up here from the kept logbooks,
    // into an object that lasts as long as the page is being written.
    const ServerSums* sums = pilots.Sums();
    if (!sums) {
        for (std::size_t i = 0; i < pilots.size(); ++i) {
            if (pilots.Kept(i)) summed.Add(pilots[i]);
        }
        sums = &summed;
    }
    const FlightTotals totals = sums->totals;
    const std::map<int, FlightTotals>& months = sums->months;
    const FlightTotals dateUnknown = sums->dateUnknown;
    const std::map<std::string, FlightTotals>& aircraft = sums->aircraft;
    const WideText &first = sums->first, &last = sums->last;
    const std::vector<AircraftRow> serverAircraft =
        SortedAircraft(std::vector<AircraftRow>(aircraft.begin(), aircraft.end()));

    Page page(out, WordsFor(source.sorties));
    page.Begin("Server logbook", source);
    page.Header("Server logbook", source, emptyNote);
    page.Stats({{"Pilots", Number(static_cast<long long>(pilots.size()))},
                {page.Words().heading, Number(totals.missions)},
                {"Time flown", FlightTime(totals.seconds)},
                {"First mission", DateOrDash(first)},
                {"Last mission", DateOrDash(last)}},
               "Totals");
    if (pilots.empty()) {
        page << "<p class=\"note\">No pilot takes a seat in the log.</p>\n";
        page.End(false);
        return;
    }

    // A server can have pilots but no mission of the kinds asked for. The charts are then left
    // out, and the pilots are named in the line under an empty table.
    if (totals.missions > 0) {
        page << "<section aria-label=\"Charts\">\n<h2>The server month by month</h2>\n";
        page.MonthChart("Time flown per month, all pilots", months, dateUnknown);
        page << "<h2>Aircraft most flown</h2>\n<div class=\"charts\">\n";
        page.BarChart("Time flown per aircraft, all pilots",
                      AircraftBars(serverAircraft, kServerAircraftBars, page.Words()), true);
        page << "<div class=\"table-wrap\">\n<table id=\"aircraft\">\n<caption>The "
             << Number(static_cast<long long>(std::min(kServerAircraftBars, serverAircraft.size())))
             << " aircraft most flown of " << Number(static_cast<long long>(serverAircraft.size()))
             << "</caption>\n<thead><tr><th scope=\"col\">Aircraft</th>"
             << "<th scope=\"col\" class=\"num\">Pilots</th>"
             << "<th scope=\"col\" class=\"num\">" << page.Words().heading << "</th>"
             << "<th scope=\"col\" class=\"num\">Time flown</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < serverAircraft.size() && i < kServerAircraftBars; ++i) {
            const auto& [name, flown] = serverAircraft[i];
            page << "<tr><th scope=\"row\">";
            page.Text(name);
            // ServerSums::Add makes this entry together with the aircraft's own; for sums filled
            // in some other way, a name missing here would throw.
            page << "</th><td class=\"num\">" << Number(sums->aircraftPilots.at(name))
                 << "</td><td class=\"num\">" << Number(flown.missions) << "</td><td class=\"num\">"
                 << FlightTime(flown.seconds) << "</td></tr>\n";
        }
        page << "</tbody>\n</table>\n</div>\n</div>\n";
        page << "</section>\n";
    }

    page << "<section>\n<h2>Pilots</h2>\n<div class=\"table-wrap\">\n"
         << "<table id=\"pilots\" class=\"sortable\">\n<caption>Most time flown first; a "
            "pilot&#39;s name leads to the pilot&#39;s own section";
    page << "</caption>\n<thead><tr><th scope=\"col\">Pilot</th>"
         << "<th scope=\"col\" class=\"num\">" << page.Words().heading << "</th>"
         << "<th scope=\"col\" class=\"num\" aria-sort=\"descending\">Time flown</th>"
         << "<th scope=\"col\">Aircraft most flown</th><th scope=\"col\">First mission</th>"
         << "<th scope=\"col\">Last mission</th></tr></thead>\n<tbody>\n";
    // The pilots who took a seat but flew no mission of the kinds asked for are named below
    // the table, not given a row of zeros each.
    std::vector<std::size_t> idle;
    // The lists share the bytes: the combat table, when there is one, has a quarter of them.
    const std::size_t combatBytes = combat ? limits.listBytes - limits.listBytes * 3 / 4 : 0;
    // The charts above are not counted against the limit. With combat figures and 1000000 bytes,
    // the rows here get 750000 and the combat table gets the other 250000.
    const std::size_t listEnd =
        page.Size() + (combat ? limits.listBytes - limits.listBytes / 4 : limits.listBytes);
    std::size_t flown = 0;  // the pilots with missions, in order: those first have sections
    long long leftOut = 0;  // of the table
    for (const std::size_t i : order) {
        if (pilots.Totals(i).missions == 0) {
            idle.push_back(i);
            continue;
        }
        // Counted before the size is tested, so flown ends as the number of pilots with missions,
        // whether or not they got a row. A pilot may therefore have a section further down
        // although the table stopped before reaching the name.
        const bool section = flown++ < limits.sections;
        if (page.Size() >= listEnd) {
            ++leftOut;
            continue;
        }
        const PilotLogbook& pilot = pilots[i];
        const std::vector<AircraftRow> sorted = AircraftOf(pilot);
        page << "<tr><th scope=\"row\">";
        if (section) page << "<a href=\"#pilot-" << Number(static_cast<long long>(i)) << "\">";
        page.Text(pilot.name);
        page << (section ? "</a>" : "") << "</th><td class=\"num\" data-v=\""
             << Number(pilot.Totals().missions) << "\">" << Number(pilot.Totals().missions)
             << "</td><td class=\"num\" data-v=\"" << Number(pilot.Totals().seconds) << "\">"
             << FlightTime(pilot.Totals().seconds) << "</td><td>";
        // A pilot with missions but no aircraft known gets an empty cell.
        page.Text(sorted.empty() ? std::string() : sorted.front().first);
        // The stamp as a number is what the script sorts by, as its text need not sort in the
        // order of time. A date that cannot be read counts as 0 and so as the earliest.
        page << "</td><td class=\"nowrap\" data-v=\"" << Number(StampOrder(pilot.summary.firstDate))
             << "\">";
        page.Text(StampText(ToUtf8(pilot.summary.firstDate)));
        page << "</td><td class=\"nowrap\" data-v=\"" << Number(StampOrder(pilot.summary.lastDate))
             << "\">";
        page.Text(StampText(ToUtf8(pilot.summary.lastDate)));
        page << "</td></tr>\n";
    }
    page << "</tbody>\n</table>\n</div>\n";
    if (leftOut > 0) {
        page << "<p class=\"note\" id=\"untabled\">" << Plural(leftOut, "pilot", "pilots")
             << " who flew less are left out of the table, which would be too large to open.</p>\n";
    }
    if (!idle.empty()) {
        page << "<p class=\"note\" id=\"idle\">"
             << Plural(static_cast<long long>(idle.size()), "pilot", "pilots")
             << " took a seat but flew no mission of the kinds asked for: ";
        // In the order of the pilot list, as given.
        std::sort(idle.begin(), idle.end());
        // The first name is written even when the table has used up the bytes, so the sentence
        // never ends in an empty list. After the loop k is the number of names written, and what
        // remains is given as a count.
        std::size_t k = 0;
        for (; k < idle.size() && (k == 0 || page.Size() < listEnd); ++k) {
            if (k > 0) page << ", ";
            page.Text(pilots[idle[k]].name);
        }
        if (k < idle.size()) {
            page << " and " << Number(static_cast<long long>(idle.size() - k)) << " more";
        }
        page << ".</p>\n";
    }
    page << "</section>\n";
    // The pilots with sections, in the order of their places.
    std::vector<std::size_t> sectionPlaces;
    // The same pilots who were given a link above: the first ones by time flown who have a
    // mission, up to the limit.
    for (const std::size_t i : order) {
        if (sectionPlaces.size() == limits.sections) break;
        if (pilots.Totals(i).missions > 0) sectionPlaces.push_back(i);
    }
    // CombatSection meets the pilots by rising place and moves through this list as it goes, and
    // the search further down needs it sorted too.
    std::sort(sectionPlaces.begin(), sectionPlaces.end());
    std::vector<CombatFigures> sectionCombat;
    if (combat) {
        sectionCombat = CombatSection(page, pilots, *combat, combatBytes, sectionPlaces);
    }
    {
        // In the pilots table's order.
        std::vector<const PilotLogbook*> listed;
        // (Those without one are made one at a time, and have none.)
        for (const std::size_t i : order) {
            // Only pointers to kept logbooks may be stored. For the others the address would be
            // that of the one object that is filled anew each time, and the whole list would end
            // up showing a single pilot.
            if (pilots.Kept(i) && !pilots[i].clockOutOfOrder.empty()) listed.push_back(&pilots[i]);
        }
        // After the pilots table, in what is left of its bytes: the page stays a page to open.
        ClockOutOfOrderList(page, listed, true, listEnd);
    }

    page << "<section>\n<h2>Each pilot</h2>\n";
    if (flown > limits.sections) {
        page << "<p class=\"note\" id=\"sections\">The "
             << Plural(static_cast<long long>(limits.sections), "pilot", "pilots")
             << " who flew the most have a section each; "
             << Number(static_cast<long long>(flown - limits.sections)) << " more have none.</p>\n";
    }
    std::size_t sections = 0;
    for (const std::size_t i : order) {
        // Pilots without a mission are passed over before the count, so they use up none of the
        // sections.
        if (pilots.Totals(i).missions == 0) continue;
        const PilotLogbook& pilot = pilots[i];
        if (sections++ == limits.sections) break;
        // The place in the pilot list makes the id, and the table's links are written the same
        // way. It is unique even if two pilots' names look alike.
        page << "<section class=\"pilot\" id=\"pilot-" << Number(static_cast<long long>(i))
             << "\">\n<h3>";
        page.Text(pilot.name);
        page << "</h3>\n";
        page.Stats(PilotStats(pilot, page.Words()), "Totals");
        if (combat) {
            // This loop and the one that chose the places take the same pilots, so the search
            // lands on i itself. Its position is also the index of the figures, which
            // CombatSection returned in the order of the places.
            const auto at = std::lower_bound(sectionPlaces.begin(), sectionPlaces.end(), i);
            page.Stats(
                CombatStats(sectionCombat[static_cast<std::size_t>(at - sectionPlaces.begin())]),
                "Combat");
        }
        page << "<div class=\"charts\">\n";
        page.BarChart("Time flown per aircraft",
                      AircraftBars(AircraftOf(pilot), kPilotAircraftBars, page.Words()), true);
        page.BarChart("Outcomes", OutcomeBars(pilot, page.Words()), false);
        page << "</div>\n";
        page << "</section>\n";
    }
    page << "</section>\n";
    // The tables of pilots and of combat figures are sortable, so this is the page that brings the
    // script along.
    page.End(true);
}

std::string PageSelection(MissionKinds kinds, const ScanModes& modes, const DateRange& dates) {
    // Builds the line under the heading bit by bit. Both kinds in the net folders, every sortie
    // and a first day of 20240301 give "cooperative and dogfight missions under net/coop and
    // net/dogfight, every sortie, from 2024-03-01".
    std::string selection = kinds.coop && kinds.dogfight ? "cooperative and dogfight"
                            : kinds.coop                 ? "cooperative"
                                                         : "dogfight";
    selection += modes.missions == MissionFolders::Any
                     ? " missions in any folder"
                     : " missions under net/coop and net/dogfight";
    if (modes.everySortie) selection += ", every sortie";
    // The days asked for, when asked for.
    const auto day = [](int date) {
        // Eight digits: the year is 1000 or later.
        const std::string digits = std::to_string(date);
        // The day is a number such as 20240301, and its digits are cut into year, month and day by
        // position.
        return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
    };
    // Each end of the range is optional and is named only if it was set.
    if (dates.since) selection += ", from " + day(*dates.since);
    if (dates.until) selection += ", to " + day(*dates.until);
    return selection;
}

}  // namespace sortiebook

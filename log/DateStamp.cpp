/*
 * Turns a mission's date stamp or an ISO day into checked calendar numbers, and tests stamps
 * against a range of days. ParseDateStamp strips the brackets and walks one Cursor over the text,
 * first the date, then the clock through ReadClock, which starts where the date ended. A failed
 * read is remembered by the cursor, so reads run in a row and are checked afterwards. Days are
 * compared as year * 10000 + month * 100 + day, which sorts as the calendar does.
 */
#include "log/DateStamp.h"

#include <array>

namespace sortiebook {

namespace {

// Reads the text piece by piece; every read fails once one has failed.
class Cursor {
  public:
    explicit Cursor(WideView text) : text_(text) {}

    // A run of `min` to `max` ASCII digits.
    int Number(std::size_t min, std::size_t max) {
        // Digits past `max` stay for the next read: Number(1, 2) on "123" gives 12 and leaves "3",
        // which then fails the separator expected there.
        std::size_t n = 0;
        int value = 0;
        while (ok_ && n < max && pos_ < text_.size() && text_[pos_] >= u'0' &&
               text_[pos_] <= u'9') {
            value = value * 10 + (text_[pos_++] - u'0');
            ++n;
        }
        ok_ = ok_ && n >= min;
        return value;
    }
    void Expect(WideView literal) {
        // pos_ moves only over matched text, so it never passes the end, where substr would throw.
        // A literal longer than the rest compares unequal.
        ok_ = ok_ && text_.substr(pos_, literal.size()) == literal;
        if (ok_) pos_ += literal.size();
    }
    bool Peek(WideView literal) const {
        return ok_ && text_.substr(pos_, literal.size()) == literal;
    }
    bool AtDigit() const {
        return ok_ && pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9';
    }
    // One of the names, its 1-based place in the list; 0 when none is there.
    template <std::size_t N>
    int Name(const std::array<WideView, N>& names) {
        for (std::size_t i = 0; i < N; ++i) {
            if (Peek(names[i])) {
                pos_ += names[i].size();
                return static_cast<int>(i + 1);
            }
        }
        ok_ = false;
        return 0;
    }
    bool Done() const { return ok_ && pos_ == text_.size(); }
    bool Ok() const { return ok_; }

  private:
    WideView text_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

constexpr std::array<WideView, 12> kMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12 already, since it indexes the table.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// "h:mm:ss" or "hh:mm:ss", then " AM" or " PM" or nothing.
std::optional<std::int32_t> ReadClock(Cursor& in) {
    int hour = in.Number(1, 2);
    in.Expect(u":");
    const int minute = in.Number(2, 2);
    in.Expect(u":");
    const int second = in.Number(2, 2);
    // The hour waits, as its range depends on whether AM or PM follows.
    if (!in.Ok() || minute > 59 || second > 59) return std::nullopt;
    const bool am = in.Peek(u" AM"), pm = in.Peek(u" PM");
    if (am || pm) {
        in.Expect(am ? u" AM" : u" PM");
        if (hour < 1 || hour > 12) return std::nullopt;
        // 12 counts as 0 before the half day is added: 12 AM gives 0, 12 PM gives 12, and 8:33:05
        // PM gives 20 * 3600 + 33 * 60 + 5 = 73985.
        hour = hour % 12 + (pm ? 12 : 0);
    } else if (hour > 23) {
        return std::nullopt;
    }
    return hour * 3600 + minute * 60 + second;
}

}  // namespace

std::optional<StampDate> ParseDateStamp(WideView stamp) {
    const bool bracketed = !stamp.empty() && stamp.front() == u'[';
    if (bracketed) {
        if (stamp.size() < 2 || stamp.back() != u']') return std::nullopt;
        stamp = stamp.substr(1, stamp.size() - 2);
    }
    Cursor in(stamp);
    StampDate date;
    // The first character picks the layout; there is no second try with the other one.
    if (in.AtDigit()) {  // 22.3.2009
        date.day = in.Number(1, 2);
        in.Expect(u".");
        date.month = in.Number(1, 2);
        in.Expect(u".");
        date.year = in.Number(4, 4);
    } else {  // Sep 15, 2013
        date.month = in.Name(kMonths);
        in.Expect(u" ");
        date.day = in.Number(1, 2);
        in.Expect(u", ");
        date.year = in.Number(4, 4);
    }
    in.Expect(u" ");
    if (!in.Ok()) return std::nullopt;
    const auto seconds = ReadClock(in);
    // Text left over refuses the stamp: after "8:33:05 pm" the lower case " pm" is still unread.
    if (!seconds || !in.Done()) return std::nullopt;
    // The month is checked before DaysInMonth is called with it.
    if (date.year < 1000 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month)) {
        return std::nullopt;
    }
    date.seconds = *seconds;
    return date;
}

std::optional<int> ParseIsoDate(std::string_view text) {
    // The fixed length keeps the indexes below in bounds and refuses "2013-9-15", which lacks the
    // leading zero.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    }
    const int year = fields[0], month = fields[1], day = fields[2];
    if (year < 1000 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    // 2013-09-15 gives 20130915.
    return year * 10000 + month * 100 + day;
}

bool DateRange::Holds(WideView stamp) const {
    // Without limits even an unreadable stamp is inside, and nothing is parsed.
    if (!Limited()) return true;
    const std::optional<StampDate> date = ParseDateStamp(stamp);
    if (!date) return false;
    const int day = date->year * 10000 + date->month * 100 + date->day;
    return (!since || day >= *since) && (!until || day <= *until);
}

}  // namespace sortiebook

// Whether the pilot asked for takes a seat in the log, and what to say when not: the names
// that differ only in letter case, and the code page the log may be written in.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Messages.h"
#include "log/LogRules.h"
#include "log/Roster.h"
#include "text/CodePage.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook::cli {

// Whether the pilot takes a seat in the log (as the roster reads seat lines), and else the
// seated names that differ from the pilot's only in letter case.
class PilotPresence {
  public:
    PilotPresence(const std::optional<std::string>& pilotBytes, WideView pilot,
                  const CodePage& codePage, std::function<void()> onFound)
        : pilotBytes_(pilotBytes),
          pilot_(pilot),
          codePage_(codePage),
          onFound_(std::move(onFound)) {
        if (pilotBytes_) trimmedPilot_ = TrimBlanks(*pilotBytes_);
        // The name as each other page writes it, to name the page a log may be written in.
        for (const int number : {1250, 1251, 1252}) {
            if (number == codePage.Number()) continue;
            auto bytes = BuiltInCodePage(number)->Encode(pilot);
            if (!bytes) continue;
            if (!pilotBytes_) holdingPage_ = holdingPage_ ? holdingPage_ : number;
            if (bytes != pilotBytes_) otherPages_.push_back({number, std::move(*bytes), false});
        }
    }

    void OnPiece(std::string_view piece) {
        if (found_) return;
        const auto name = ExtractSeatedName(piece);
        if (!name) return;
        if (pilotBytes_ && *name == *pilotBytes_) {
            found_ = true;
            if (onFound_) onFound_();
            return;
        }
        for (OtherPage& page : otherPages_) page.found = page.found || *name == page.bytes;
        if (pilotBytes_ && TrimBlanks(*name) == trimmedPilot_ &&
            std::find(blankVariants_.begin(), blankVariants_.end(), *name) ==
                blankVariants_.end()) {
            blankVariants_.emplace_back(*name);
        }
        // In a single-byte page a name of another length cannot match, whatever its case.
        if (codePage_.IsSingleByte() && name->size() != pilot_.size()) return;
        if (!seen_.Insert(*name)) return;
        WideText decoded = codePage_.Decode(*name);
        if (CompareFolded(decoded, pilot_) == 0) caseVariants_.push_back(std::move(decoded));
    }

    bool Found() const { return found_; }
    // The pilot has been seen to take a seat by other means (a scan of a part of the log).
    void MarkFound() {
        if (found_) return;
        found_ = true;
        if (onFound_) onFound_();
    }

    std::string Message(std::string_view typed) const {
        std::string message = "no pilot " + Quoted(typed) + " takes a seat in the log";
        const std::string page = std::to_string(codePage_.Number());
        for (const OtherPage& other : otherPages_) {
            if (!other.found) continue;
            const std::string number = std::to_string(other.number);
            return message + " read in code page " + page + "; read in code page " + number +
                   " the pilot takes a seat: try --codepage " + number;
        }
        for (std::size_t i = 0; i < caseVariants_.size(); ++i) {
            message += i == 0 ? "; pilots differing only in case: " : ", ";
            message += Quoted(ToUtf8(caseVariants_[i]));
        }
        // Quoted, the blanks at a name's ends show.
        for (std::size_t i = 0; i < blankVariants_.size(); ++i) {
            message += i > 0 ? ", "
                       : blankVariants_.size() == 1
                           ? "; a pilot differing only in blanks at the ends of the name: "
                           : "; pilots differing only in blanks at the ends of the name: ";
            message += Quoted(ToUtf8(codePage_.Decode(blankVariants_[i])));
        }
        if (!pilotBytes_) {
            message += "; code page " + page + " cannot hold the name";
            if (holdingPage_) message += ": try --codepage " + std::to_string(holdingPage_);
        }
        return message;
    }

  private:
    static std::string_view TrimBlanks(std::string_view name) {
        const std::size_t first = name.find_first_not_of(" \t");
        if (first == std::string_view::npos) return {};
        return name.substr(first, name.find_last_not_of(" \t") - first + 1);
    }

    const std::optional<std::string>& pilotBytes_;
    WideView pilot_;
    const CodePage& codePage_;
    std::function<void()> onFound_;
    bool found_ = false;
    SeenNames seen_;
    std::vector<WideText> caseVariants_;
    std::string_view trimmedPilot_;
    // The seated names equal to the pilot's but for blanks at their ends, as the log has them.
    std::vector<std::string> blankVariants_;
    struct OtherPage {
        int number;
        std::string bytes;
        bool found;
    };
    std::vector<OtherPage> otherPages_;
    int holdingPage_ = 0;  // a page that holds a name this page cannot
};

}  // namespace sortiebook::cli

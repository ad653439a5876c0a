// Whether the pilot asked for takes a seat in the log, and what is known when not: the names
// that differ only in letter case or in blanks at their ends, and the code page the log may be
// written in.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogRules.h"
#include "log/Roster.h"
#include "text/CodePage.h"
#include "text/Utf8.h"
#include "text/WideText.h"

namespace sortiebook {

// Why no pilot of the name asked for takes a seat; the names in UTF-8.
struct NotSeatedFacts {
    // The code page the log was read in.
    int codePage = 0;
    // Another page in which the name takes a seat, or 0.
    int seatedInPage = 0;
    // Seated names equal to the pilot's but for letter case, in order of appearance.
    std::vector<std::string> caseVariants;
    // Seated names equal to the pilot's but for blanks at their ends, as the log has them.
    std::vector<std::string> blankVariants;
    // The log's page cannot hold the name; `holdingPage`, when not 0, can.
    bool pageCannotHold = false;
    int holdingPage = 0;
};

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

    NotSeatedFacts Facts() const {
        NotSeatedFacts facts;
        facts.codePage = codePage_.Number();
        for (const OtherPage& other : otherPages_) {
            if (other.found) {
                facts.seatedInPage = other.number;
                return facts;
            }
        }
        for (const WideText& name : caseVariants_) facts.caseVariants.push_back(ToUtf8(name));
        for (const std::string& name : blankVariants_) {
            facts.blankVariants.push_back(ToUtf8(codePage_.Decode(name)));
        }
        facts.pageCannotHold = !pilotBytes_;
        facts.holdingPage = holdingPage_;
        return facts;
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

}  // namespace sortiebook

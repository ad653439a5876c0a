/*
 * Turns the facts gathered by a scan into one message that explains an empty report or a pilot
 * without a seat, with an option to try where one may help. The functions only choose and join
 * words; they read no log. In the two functions for empty results the checks run from the more
 * specific cause to the more general, and the first that fits returns, so their order decides
 * which cause is told. NotSeatedText instead collects several hints, unless another code page
 * already explains the name.
 */
#include "cli/ReportNotes.h"

namespace sortiebook::cli {

namespace {

constexpr char kNoMissionOpens[] = "no mission opens before the log ends";
constexpr char kWhileOpen[] = " while a mission of the kinds asked for is open";

// The verb agrees with the count too: 1 gives "1 mission starts", 0 and 2 give "missions start".
std::string Missions(long long count) {
    return std::to_string(count) + (count == 1 ? " mission starts" : " missions start");
}

}  // namespace

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string EmptyReportText(const EmptyReportFacts& facts, const NoteSubject& subject) {
    const std::string& who = subject.name;
    const std::string flies = subject.many ? " fly" : " flies";
    // The option that leaves out the kind the pilot flies.
    const std::string narrowed = facts.kinds.coop ? "--coop" : "--dogfight";
    const std::string otherKind = facts.kinds.coop ? "dogfight" : "cooperative";
    // Asked first because missions of the right kinds were found here, so advice about kinds or
    // folders would mislead.
    if (facts.outsideDates > 0) {
        return who + flies + " " + std::to_string(facts.outsideDates) +
               (facts.outsideDates == 1 ? " mission" : " missions") +
               " of the kinds asked for, none between the dates asked for (--since, --until)";
    }
    if (facts.endedFlying) {
        return (subject.many ? std::string("every sortie of ") + who + " is" : who + " is") +
               " still flying when the log ends, and a sortie the log does not end is not "
               "reported";
    }
    if (facts.bothKindsProbe && (facts.bothKindsCoop || facts.bothKindsDogfight)) {
        return who + flies + " only in " + otherKind +
               " missions, a kind not asked for: try without " + narrowed;
    }
    if (facts.anyFolderProbe) {
        // Only kinds asked for are counted. With coop alone asked for, 0 cooperative and 4
        // dogfight missions give 0, which leads past the plain folder hint to the one that also
        // drops the kind option.
        const int asked = (facts.kinds.coop ? facts.anyFolderCoop : 0) +
                          (facts.kinds.dogfight ? facts.anyFolderDogfight : 0);
        // This comes before the pilot's own counts: with no start at all in the net folders, the
        // folder choice explains the empty report whoever was asked for.
        if (facts.netStarts == 0 && facts.otherStarts > 0) {
            return "no mission under net/coop or net/dogfight in the log; " +
                   Missions(facts.otherStarts) + " in other folders: try --missions any";
        }
        if (asked > 0) {
            return who + flies + " only in missions outside net/coop and net/dogfight (" +
                   Missions(facts.otherStarts) + " in other folders): try --missions any";
        }
        // Since asked is 0 here, a count above 0 belongs to the kind not asked for, so both the
        // folder and the kind have to be widened.
        if (facts.anyFolderCoop || facts.anyFolderDogfight) {
            return who + flies + " only in " + otherKind +
                   " missions outside net/coop and net/dogfight: try --missions any without " +
                   narrowed;
        }
    }
    // Starts in other folders count only when those folders were asked for; otherwise a log with
    // nothing but such missions counts as having none.
    const int starts =
        facts.netStarts + (facts.modes.missions == MissionFolders::Any ? facts.otherStarts : 0);
    if (starts == 0) return kNoMissionOpens;
    return (subject.many ? "none of " + who + " takes a seat" : who + " takes no seat") +
           kWhileOpen;
}

// Narrows the cause in three steps: no mission at all, none of the wanted kind, or a wanted
// mission in which no seat was taken. The subject's name is used only for a single pilot, so it
// may be empty when many is set.
std::string NoSortiesText(const SortieScanFacts& facts, SortieKinds kinds,
                          const NoteSubject& subject) {
    if (!facts.missionStarted) return kNoMissionOpens;
    if (!facts.wantedMissionStarted) {
        return kinds.coop ? "no cooperative mission in the log, only dogfight-style ones: try "
                            "without --coop"
                          : "no dogfight-style mission in the log, only cooperative ones: try "
                            "without --dogfight";
    }
    return (subject.many ? "no pilot takes a seat" : subject.name + " takes no seat") + kWhileOpen;
}

std::string PilotEmptyReportText(const EmptyReportFacts& facts, std::string_view pilot) {
    return EmptyReportText(facts, {Quoted(pilot), false});
}

std::string NotSeatedText(const NotSeatedFacts& facts, std::string_view pilot) {
    std::string message = "no pilot " + Quoted(pilot) + " takes a seat in the log";
    const std::string page = std::to_string(facts.codePage);
    // A page number of 0 means that no other page gave the pilot a seat. A hit returns at once, as
    // names that merely look alike no longer matter.
    if (facts.seatedInPage) {
        const std::string number = std::to_string(facts.seatedInPage);
        return message + " read in code page " + page + "; read in code page " + number +
               " the pilot takes a seat: try --codepage " + number;
    }
    // The first name brings the introduction and later ones a comma, so an empty list adds nothing
    // to the message.
    for (std::size_t i = 0; i < facts.caseVariants.size(); ++i) {
        message += i == 0 ? "; pilots differing only in case: " : ", ";
        message += Quoted(facts.caseVariants[i]);
    }
    // Quoted, the blanks at a name's ends show.
    for (std::size_t i = 0; i < facts.blankVariants.size(); ++i) {
        message += i > 0 ? ", "
                   : facts.blankVariants.size() == 1
                       ? "; a pilot differing only in blanks at the ends of the name: "
                       : "; pilots differing only in blanks at the ends of the name: ";
        message += Quoted(facts.blankVariants[i]);
    }
    if (facts.pageCannotHold) {
        message += "; code page " + page + " cannot hold the name";
        // Without a page known to hold the name, the message states the problem and suggests no
        // option.
        if (facts.holdingPage) message += ": try --codepage " + std::to_string(facts.holdingPage);
    }
    return message;
}

}  // namespace sortiebook::cli

// How the program words what it found out about a report that says nothing: a pilot who takes
// no seat, and the likely cause of an empty report. The command line and the dialogs show the
// same words.
#pragma once

#include <string>
#include <string_view>

#include "scan/EmptyReportProbes.h"
#include "scan/PilotPresence.h"
#include "scan/SortieScan.h"

namespace sortiebook::cli {

// The text in single quotes, as messages show names.
std::string Quoted(std::string_view text);

// Whom the note speaks of: one pilot, quoted, or several ("the pilots").
struct NoteSubject {
    std::string name;
    bool many = false;
};

// The likely cause of an empty report.
std::string EmptyReportText(const EmptyReportFacts& facts, const NoteSubject& subject);
// The same for one pilot's report; `pilot` as typed (UTF-8).
std::string PilotEmptyReportText(const EmptyReportFacts& facts, std::string_view pilot);

// The likely cause of a list of sorties that holds none, from the facts of a scan that gave
// none; `subject` is the pilot asked for, quoted, or every pilot.
std::string NoSortiesText(const SortieScanFacts& facts, SortieKinds kinds,
                          const NoteSubject& subject);

// "no pilot 'NAME' takes a seat in the log", and what may have been meant; `pilot` as typed.
std::string NotSeatedText(const NotSeatedFacts& facts, std::string_view pilot);

}  // namespace sortiebook::cli

// The summary as a logbook page to look at (--format html): one pilot's page with the whole
// report, or the server's page with every pilot's sums.
#pragma once

#include <memory>

#include "cli/CliOptions.h"
#include "report/CombatFigures.h"
#include "report/LogbookPage.h"
#include "report/ReportWriters.h"
#include "text/WideText.h"

namespace sortiebook::cli {

// The logs and the options the page was made with, for its heading.
PageSource PageSourceOf(const CliOptions& options);

// Sends the page's pieces to the output.
PageOutput PageTo(BufferedWriter& out);

// One pilot's page, written at Finish; it holds the pilot's missions until then. With every
// sortie reported, the seat changes are counted apart.
// With `combat` (filled before Finish), the page holds the pilot's combat figures.
std::unique_ptr<ReportPrinter> MakePilotPagePrinter(BufferedWriter& out, WideView pilot,
                                                    PageSource source, bool everySortie = false,
                                                    const CombatBook* combat = nullptr);

}  // namespace sortiebook::cli

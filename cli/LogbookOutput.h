// The heading of the logbook page (--format html): the logs and the selection it was made
// with, in words.
#pragma once

#include "cli/CliOptions.h"
#include "report/LogbookPage.h"

namespace sortiebook::cli {

// The logs and the options the page was made with, for its heading.
PageSource PageSourceOf(const CliOptions& options);

}  // namespace sortiebook::cli

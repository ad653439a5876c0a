// --follow: the last log is read on as the server writes it, until Ctrl+C.
#pragma once

#include <vector>

#include "cli/LogFiles.h"
#include "files/File.h"
#include "files/FollowedFile.h"

namespace sortiebook::cli {

class LogFollower final : public FollowEvents {
  public:
    // What is written is passed on to the system each time the reader waits for the server.
    explicit LogFollower(BufferedWriter& out) : out_(out) {}

    // Reads the last log as a followed file from its start; false after a failure, which is
    // reported.
    bool Follow(std::vector<OpenLog>& logs);

    void OnReplaced() override;
    void OnTruncated() override;
    void OnWaiting() override;

  private:
    BufferedWriter& out_;
    std::string name_;
};

// Ctrl+C, a closed terminal or a request to end stops following: what was read is reported
// whole, and the program ends as at the end of the log.
void StopFollowingOnSignals();

}  // namespace sortiebook::cli

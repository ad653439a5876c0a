// --follow run whole: a log written while it is read, in bursts that cut lines in the middle
// and renamed away for a new file part way, gives what one read of the finished files gives;
// a line comes out while the program still follows; an emptied log is followed on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/Process.h"
#include "tests/TestSupport.h"

extern char** environ;

namespace sortiebook::testing {
namespace {

using namespace std::chrono_literals;

// A follower running on its own: standard output and error go to files.
class Follower {
  public:
    Follower(const std::vector<std::string>& args, const std::filesystem::path& out,
             const std::filesystem::path& err)
        : out_(out), err_(err) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Started from a shell in the background, a program finds SIGINT ignored; here the
        // signals that end it take their default.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> argv = {const_cast<char*>(SORTIEBOOK_CLI)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        started_ =
            posix_spawn(&pid_, SORTIEBOOK_CLI, &actions, &attributes, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~Follower() {
        if (started_ && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return started_; }
    bool Running() {
        int status = 0;
        if (ended_ || waitpid(pid_, &status, WNOHANG) == 0) return !ended_;
        ended_ = true;
        status_ = status;
        return false;
    }
    // Sends the signal and waits (a minute at most) for the end: the exit status, or -1.
    int Stop(int signal) {
        if (!Running()) return Exited();
        kill(pid_, signal);
        for (auto deadline = std::chrono::steady_clock::now() + 1min; Running();) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(5ms);
        }
        return Exited();
    }
    std::string Out() const { return ReadBytes(out_); }
    std::string Err() const { return ReadBytes(err_); }
    // Waits up to ten seconds for standard output to hold `text`.
    bool OutHolds(const std::string& text) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            if (Out().find(text) != std::string::npos) return true;
        }
        return false;
    }

  private:
    int Exited() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

    std::filesystem::path out_, err_;
    pid_t pid_ = 0;
    bool started_ = false;
    bool ended_ = false;
    int status_ = 0;
};

void Append(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the bytes in bursts of random size, each flushed, with pauses between some.
void WriteInBursts(const std::filesystem::path& file, std::string_view bytes,
                   std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> size(1, 6000);
    std::uniform_int_distribution<int> pause(0, 3);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(size(random), bytes.size() - at);
        Append(file, bytes.substr(at, n));
        at += n;
        if (pause(random) == 0) std::this_thread::sleep_for(2ms);
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines that hold the pilot's name where a line of the pilot starts: at the start, or
// after the quote of a csv cell or json's "pilot": ".
std::vector<std::string> LinesOf(const std::vector<std::string>& lines, const std::string& pilot) {
    std::vector<std::string> of;
    for (const std::string& line : lines) {
        for (const std::string& start :
             {pilot, "\"" + pilot + "\"", "{\"pilot\": \"" + pilot + "\""}) {
            if (line.compare(0, start.size(), start) == 0 && line.size() > start.size() &&
                (line[start.size()] == ' ' || line[start.size()] == '\t' ||
                 line[start.size()] == ',' || start.back() == '"')) {
                of.push_back(line);
                break;
            }
        }
    }
    return of;
}

class Follow : public ::testing::Test {
  protected:
    TempDir dir;

    ProgramRun Run(const std::vector<std::string>& args) {
        return RunProgram(SORTIEBOOK_CLI, args, dir.path());
    }
};

TEST_F(Follow, GivesWhatOneReadOfTheFinishedFilesGives) {
    const std::filesystem::path full = dir.path() / "full.lst";
    ASSERT_EQ(RunProgram(SORTIEBOOK_LOGGEN,
                         {"--seed", "11", "--size", "400K", "--combat", "--output", full.string()},
                         dir.path())
                  .status,
              0);
    const std::string bytes = ReadBytes(full);
    // Two pilots whose names are ASCII: as typed on the command line they are the same in
    // the log.
    std::vector<std::string> pilots;
    for (std::size_t seat = bytes.find(" seat occupied by "); pilots.size() < 2;
         seat = bytes.find(" seat occupied by ", seat + 1)) {
        ASSERT_NE(seat, std::string::npos);
        const std::size_t name = seat + std::strlen(" seat occupied by ");
        const std::string pilot = bytes.substr(name, bytes.find(" at ", name) - name);
        if (std::none_of(pilot.begin(), pilot.end(), [](char c) { return c & 0x80; }) &&
            std::find(pilots.begin(), pilots.end(), pilot) == pilots.end()) {
            pilots.push_back(pilot);
        }
    }
    const std::string& pilot = pilots[0];
    // The server's log: a first stretch already written, the rest as the followers read.
    const std::filesystem::path live = dir.path() / "server.lst";
    const std::filesystem::path rotated = dir.path() / "server.lst.1";
    const std::size_t start = bytes.find('\n', bytes.size() / 5) + 1;
    const std::size_t rotation = bytes.find('\n', bytes.size() / 2) + 1;
    Append(live, std::string_view(bytes).substr(0, start));

    // A report of several pilots comes in the order the missions close, where the one read
    // orders it pilot by pilot, each pilot's missions in the order of the log: the two hold
    // the same lines, and each pilot's lines come in the same order.
    struct Case {
        std::vector<std::string> args;
        bool jsonLines = false;
        bool missionOrder = false;
    };
    const std::vector<Case> cases = {
        {{"report", "--pilot", pilot}},
        {{"report", "--pilot", pilot, "--format", "csv"}},
        {{"report", "--pilot", pilot, "--format", "json"}, true},
        {{"report", "--pilot", pilot, "--missions", "any", "--every-sortie", "--tabs"}},
        {{"sorties", "--pilot", pilot}},
        {{"sorties", "--all-pilots", "--format", "csv"}},
        {{"sorties", "--all-pilots", "--format", "json"}, true},
        {{"report", "--all-pilots"}, false, true},
        {{"report", "--all-pilots", "--format", "csv", "--every-sortie"}, false, true},
        {{"report", "--all-pilots", "--format", "json"}, true, true},
        {{"report", "--pilot", pilots[0], "--pilot", pilots[1], "--tabs"}, false, true},
    };
    std::vector<std::unique_ptr<Follower>> followers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> args = cases[i].args;
        args.insert(args.begin() + 1, live.string());
        args.push_back("--follow");
        followers.push_back(std::make_unique<Follower>(args,
                                                       dir.path() / ("out" + std::to_string(i)),
                                                       dir.path() / ("err" + std::to_string(i))));
        ASSERT_TRUE(followers.back()->Started());
    }

    // Each has read what the log held when it started.
    for (auto& follower : followers) {
        for (auto deadline = std::chrono::steady_clock::now() + 30s;
             follower->Out().empty() && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_NE(follower->Out(), "") << follower->Err();
    }

    std::mt19937 random(5);
    WriteInBursts(live, std::string_view(bytes).substr(start, rotation - start), random);
    // The log is renamed away and a new one takes its name.
    std::filesystem::rename(live, rotated);
    std::this_thread::sleep_for(50ms);
    WriteInBursts(live, std::string_view(bytes).substr(rotation), random);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(cases[i].args));
        std::vector<std::string> args = cases[i].args;
        args.insert(args.begin() + 1, {rotated.string(), live.string()});
        ProgramRun once = Run(args);
        ASSERT_EQ(once.status, 0) << once.err;
        if (cases[i].jsonLines) {
            // The array's objects, one a line.
            std::string lines;
            for (std::size_t from = once.out.find('{'); from != std::string::npos;) {
                const std::size_t end = once.out.find("}\n", from);
                const std::size_t close = once.out.find("},\n", from);
                const std::size_t to = std::min(end, close);
                lines += once.out.substr(from, to + 1 - from) + "\n";
                from = once.out.find('{', once.out.find('\n', to));
            }
            once.out = lines;
        }
        // Lines come out as their missions end, while the log is still followed.
        ASSERT_TRUE(followers[i]->Running()) << followers[i]->Err();
        if (cases[i].missionOrder) {
            const std::string last = once.out.substr(once.out.rfind('\n', once.out.size() - 2));
            EXPECT_TRUE(followers[i]->OutHolds(last));
        } else {
            const std::size_t firstLine = once.out.find('\n', once.out.find('\n') + 1);
            EXPECT_TRUE(followers[i]->OutHolds(once.out.substr(0, firstLine + 1)));
        }
        EXPECT_EQ(followers[i]->Stop(SIGTERM), 0);
        if (cases[i].missionOrder) {
            const std::vector<std::string> followed = Lines(followers[i]->Out());
            const std::vector<std::string> read = Lines(once.out);
            EXPECT_EQ(Sorted(followed), Sorted(read));
            for (const std::string& name : pilots) {
                EXPECT_EQ(LinesOf(followed, name), LinesOf(read, name)) << name;
            }
        } else {
            EXPECT_EQ(followers[i]->Out(), once.out);
        }
        EXPECT_NE(followers[i]->Err().find("is a new file: following it from its start"),
                  std::string::npos)
            << followers[i]->Err();
    }
}

// A hand-written mission, then the log emptied and another one written from its start.
TEST_F(Follow, EachLineComesOutAsItsMissionEndsAndAnEmptiedLogIsFollowedOn) {
    const std::string mission =
        "[Sep 15, 2013 9:02:00 PM] Mission: net/dogfight/Cup/Saltmarsh.mis is Playing\r\n"
        "[9:03:00 PM] Ada:Bf-109G-2(0) seat occupied by Ada at 1502.5 2250.1\r\n"
        "[9:04:00 PM] Ada:Bf-109G-2 in flight at 1502.5 2250.1\r\n"
        "[9:31:00 PM] Ada:Bf-109G-2 landed at 1502.5 2250.1\r\n";
    const std::filesystem::path live = dir.path() / "server.lst";
    Append(live, "");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::ofstream(live, std::ios::binary | std::ios::trunc).flush();
        Follower follower({"report", live.string(), "--pilot", "Ada", "--follow"},
                          dir.path() / "out", dir.path() / "err");
        ASSERT_TRUE(follower.Started());
        Append(live, mission +
                         "[9:05:00 PM] a line of the server that nobody reads, written to "
                         "make the log longer than what follows it\r\n");
        // The last line is written in two bursts: the mission waits for its end.
        Append(live, "[9:40:00 PM] Mission ");
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(follower.Out(), "");
        Append(live, "END\r\n");
        ASSERT_TRUE(follower.OutHolds("Saltmarsh")) << follower.Err();
        const std::string first = follower.Out();

        // Emptied and written again, shorter than before, so the size tells whenever the
        // follower looks.
        std::ofstream(live, std::ios::binary | std::ios::trunc).flush();
        std::string again = mission.substr(0, mission.find("[9:04"));
        again.replace(again.find("9:02"), 4, "9:50");
        Append(live, again + "[10:20:00 PM] Mission END\r\n");
        ASSERT_TRUE(follower.OutHolds("10:20:00 PM")) << follower.Err();
        EXPECT_EQ(follower.Stop(signal), 0);
        EXPECT_EQ(follower.Out().substr(0, first.size()), first);
        EXPECT_NE(follower.Err().find("was emptied: following it from its start"),
                  std::string::npos)
            << follower.Err();
    }
}

// The page of a followed summary without what only a followed page has: the reload and when
// it was brought up to date.
std::string WithoutUpdates(std::string page) {
    for (const std::string start :
         {"<meta http-equiv=\"refresh\"", "<p class=\"source\" id=\"updated\">"}) {
        const std::size_t at = page.find(start);
        if (at != std::string::npos) page.erase(at, page.find('\n', at) + 1 - at);
    }
    return page;
}

// A summary, of a pilot or of several, is written again whole as missions close: on standard
// output one after the other, the last as one read of the finished log gives it; in a file
// each time beside it and renamed over it, so that a reader finds a whole summary whenever it
// looks.
TEST_F(Follow, ASummaryIsWrittenAgainWholeAsMissionsClose) {
    const std::filesystem::path full = dir.path() / "full.lst";
    ASSERT_EQ(RunProgram(SORTIEBOOK_LOGGEN,
                         {"--seed", "12", "--size", "150K", "--output", full.string()}, dir.path())
                  .status,
              0);
    const std::string bytes = ReadBytes(full);
    std::string pilot;
    for (std::size_t seat = bytes.find(" seat occupied by "); pilot.empty();
         seat = bytes.find(" seat occupied by ", seat + 1)) {
        ASSERT_NE(seat, std::string::npos);
        const std::size_t name = seat + std::strlen(" seat occupied by ");
        pilot = bytes.substr(name, bytes.find(" at ", name) - name);
        if (std::any_of(pilot.begin(), pilot.end(), [](char c) { return c & 0x80; })) pilot.clear();
    }
    // The finished log, under the same name as the followed one, for the page's source line.
    std::filesystem::create_directory(dir.path() / "once");
    const std::filesystem::path whole = dir.path() / "once" / "server.lst";
    Append(whole, bytes);
    const std::filesystem::path live = dir.path() / "server.lst";
    const std::size_t start = bytes.find('\n', bytes.size() / 5) + 1;
    const std::size_t rotation = bytes.find('\n', bytes.size() / 2) + 1;
    Append(live, std::string_view(bytes).substr(0, start));

    struct Case {
        std::vector<std::string> args;
        std::string output;  // the file written, or standard output
    };
    // Without --all-pilots, the pilot is asked for too.
    const std::vector<Case> cases = {
        {{"--format", "html"}, "page.html"},
        {{"--all-pilots", "--format", "html"}, "server.html"},
        {{"--format", "csv", "--every-sortie"}, "summary.csv"},
        {{}, ""},
        {{"--format", "csv"}, ""},
        {{"--format", "json", "--missions", "any"}, ""},
        {{"--all-pilots"}, ""},
        {{"--all-pilots", "--format", "csv", "--every-sortie"}, ""},
        {{"--all-pilots", "--format", "json", "--missions", "any"}, ""},
        {{"--all-pilots", "--format", "json"}, "server.json"},
        {{"--all-pilots", "--format", "csv", "--csv-for-spreadsheets"}, "server.csv"},
        {{"--squadron", pilot.substr(0, 3), "--every-sortie"}, "squadron.txt"},
    };
    // How each file written starts and ends when it is whole.
    struct Whole {
        std::string name, start, end;
    };
    const std::vector<Whole> wholes = {
        {"page.html", "<!DOCTYPE html>", "</html>\n"},
        {"server.html", "<!DOCTYPE html>", "</html>\n"},
        {"summary.csv", "pilot,aircraft,missions,", "\r\n"},
        {"server.json", "[\n  {\"pilot\": ", "}\n]\n"},
        {"server.csv", "pilot,aircraft,missions,", "\r\n"},
        {"squadron.txt", "Pilot ", "\n"},
    };
    std::vector<std::unique_ptr<Follower>> followers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> args = {"summary", live.string(), "--follow"};
        args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
        if (!std::count(args.begin(), args.end(), "--all-pilots"))
            args.insert(args.end(), {"--pilot", pilot});
        if (!cases[i].output.empty()) {
            args.insert(args.end(), {"--output", (dir.path() / cases[i].output).string()});
        }
        followers.push_back(std::make_unique<Follower>(args,
                                                       dir.path() / ("out" + std::to_string(i)),
                                                       dir.path() / ("err" + std::to_string(i))));
        ASSERT_TRUE(followers.back()->Started());
    }

    // The files, read again and again while the log is written.
    std::atomic<bool> writing{true};
    std::size_t looks = 0, broken = 0;
    std::string seenBroken;
    std::thread reader([&] {
        while (writing) {
            for (const Whole& kind : wholes) {
                // Once there, a file is never missing, nor empty, nor cut short.
                const std::filesystem::path file = dir.path() / kind.name;
                if (!std::filesystem::exists(file)) continue;
                const std::string read = ReadBytes(file);
                ++looks;
                if (!read.starts_with(kind.start) || !read.ends_with(kind.end)) {
                    ++broken;
                    seenBroken = kind.name + ": " + read;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    // Each has written the summary of what the log held when it started.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto written = [&] {
            return cases[i].output.empty() ? followers[i]->Out()
                                           : ReadBytes(dir.path() / cases[i].output);
        };
        for (auto deadline = std::chrono::steady_clock::now() + 30s;
             written().empty() && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_NE(written(), "") << followers[i]->Err();
    }
    std::mt19937 random(7);
    WriteInBursts(live, std::string_view(bytes).substr(start, rotation - start), random);
    std::filesystem::rename(live, dir.path() / "server.lst.1");
    std::this_thread::sleep_for(1500ms);
    WriteInBursts(live, std::string_view(bytes).substr(rotation), random);
    std::this_thread::sleep_for(1500ms);
    writing = false;
    reader.join();
    EXPECT_GT(looks, 0u);
    EXPECT_EQ(broken, 0u) << seenBroken.substr(0, 200);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(cases[i].args));
        std::vector<std::string> args = {"summary", whole.string()};
        args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
        if (!std::count(args.begin(), args.end(), "--all-pilots"))
            args.insert(args.end(), {"--pilot", pilot});
        const ProgramRun once = Run(args);
        ASSERT_EQ(once.status, 0) << once.err;
        ASSERT_TRUE(followers[i]->Running()) << followers[i]->Err();
        EXPECT_EQ(followers[i]->Stop(SIGINT), 0);
        if (cases[i].output.empty()) {
            // At least the summary of the log as it was, then the one of the finished log.
            const std::string out = followers[i]->Out();
            ASSERT_GT(out.size(), once.out.size() + 1);
            EXPECT_EQ(out.substr(out.size() - once.out.size()), once.out);
            EXPECT_EQ(out.substr(out.size() - once.out.size() - 1, 1), "\n");
        } else {
            const std::string written = ReadBytes(dir.path() / cases[i].output);
            EXPECT_EQ(WithoutUpdates(written), once.out);
            if (cases[i].output.ends_with(".html")) {
                EXPECT_NE(written.find("<meta http-equiv=\"refresh\" content=\""),
                          std::string::npos);
                EXPECT_NE(written.find("brought up to date 2"), std::string::npos);
                EXPECT_EQ(once.out.find("brought up to date"), std::string::npos);
            }
        }
        // Nothing left beside the files written.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            for (const Whole& kind : wholes) {
                if (name != kind.name) {
                    EXPECT_EQ(name.find(kind.name), std::string::npos) << name;
                }
            }
        }
    }
}

// A server of more pilots than a summary holds in memory on a one-shot read: each summary
// written while following is the one a read of the log as it stands gives, whoever flew, and
// a pilot who takes a seat without a mission yet shows as the log's pilots do.
TEST_F(Follow, ASummaryOfEveryPilotHoldsEveryPilotRead) {
    // Dogfight missions in which each pilot takes a seat once, at one of twenty clocks.
    const auto mission = [](const std::string& day, int from, int to) {
        std::string text = "[Sep " + day +
                           ", 2013 9:02:00 PM] Mission: net/dogfight/Cup/Saltmarsh.mis is "
                           "Playing\r\n";
        for (int i = from; i < to; ++i) {
            const std::string name = "Pilot " + std::to_string(i);
            text += "[9:" + std::to_string(10 + i % 20) + ":00 PM] " + name +
                    ":Bf-109G-2(0) seat occupied by " + name + " at 1502.5 2250.1\r\n";
        }
        return text + "[9:55:00 PM] Mission END\r\n";
    };
    const std::filesystem::path live = dir.path() / "server.lst";
    const std::filesystem::path server = dir.path() / "server.csv";
    // The log grows in steps: 4,500 pilots; 4,500 more, and the first hundred again; a pilot
    // seated in a mission that has not ended.
    const std::vector<std::string> steps = {
        mission("15", 0, 4500),
        mission("16", 4400, 9000),
        "[Sep 17, 2013 9:02:00 PM] Mission: net/dogfight/Cup/Saltmarsh.mis is Playing\r\n"
        "[9:03:00 PM] Zed:Bf-109G-2(0) seat occupied by Zed at 1502.5 2250.1\r\n",
    };
    struct Case {
        std::vector<std::string> args;
        bool toFile = false;  // to server.csv, or standard output
    };
    const std::vector<Case> cases = {
        {{}},
        {{"--format", "json"}},
        {{"--format", "csv"}, true},
    };
    Append(live, steps[0]);
    std::vector<std::unique_ptr<Follower>> followers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> args = {"summary", live.string(), "--all-pilots", "--follow"};
        args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
        if (cases[i].toFile) args.insert(args.end(), {"--output", server.string()});
        followers.push_back(std::make_unique<Follower>(args,
                                                       dir.path() / ("out" + std::to_string(i)),
                                                       dir.path() / ("err" + std::to_string(i))));
        ASSERT_TRUE(followers.back()->Started());
    }
    std::vector<std::string> once(cases.size());
    for (std::size_t step = 0; step < steps.size(); ++step) {
        if (step > 0) Append(live, steps[step]);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(::testing::PrintToString(cases[i].args) + " step " + std::to_string(step));
            std::vector<std::string> args = {"summary", live.string(), "--all-pilots"};
            args.insert(args.end(), cases[i].args.begin(), cases[i].args.end());
            const ProgramRun run = Run(args);
            ASSERT_EQ(run.status, 0) << run.err;
            once[i] = run.out;
            bool shown = false;
            for (auto deadline = std::chrono::steady_clock::now() + 20s;
                 !shown && std::chrono::steady_clock::now() < deadline;
                 std::this_thread::sleep_for(20ms)) {
                shown = cases[i].toFile ? ReadBytes(server) == once[i]
                                        : followers[i]->Out().ends_with(once[i]);
            }
            EXPECT_TRUE(shown) << followers[i]->Err();
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(cases[i].args));
        const std::string before = followers[i]->Out();
        EXPECT_EQ(followers[i]->Stop(SIGINT), 0);
        if (cases[i].toFile) {
            EXPECT_EQ(ReadBytes(server), once[i]);
        } else {
            // The last one is there already: it is not written again.
            EXPECT_EQ(followers[i]->Out(), before);
            EXPECT_TRUE(before.ends_with("\n" + once[i]));
        }
    }
}

TEST_F(Follow, RefusesWhatCannotBeFollowed) {
    const std::filesystem::path live = dir.path() / "server.lst";
    Append(live, "[Sep 15, 2013 9:02:00 PM] Mission: net/dogfight/x.mis is Playing\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"report", "-", "--pilot", "Ada", "--follow"},
         2,
         "sortiebook-cli: --follow follows a log file, not standard input\n"},
        {{"summary", live.string(), "--all-pilots", "--follow", "--format", "html"},
         2,
         "sortiebook-cli: summary --follow of several pilots writes its page to --output "
         "FILE\n"},
        {{"summary", live.string(), "--pilot", "Ada", "--combat", "--follow"},
         2,
         "sortiebook-cli: --combat reads the logs to their end, it does not follow them\n"},
        {{"pilots", live.string(), "--follow"},
         2,
         "sortiebook-cli: option '--follow' does not apply to 'pilots'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
    }
}

}  // namespace
}  // namespace sortiebook::testing

// Faults from outside, through the dialog controller on the fake window layer: a log that
// changes, grows, vanishes or is no file at all, report files that cannot take the report,
// a log beyond 4 GiB and logs of odd bytes. Each case checks what the user sees and that
// the log is never changed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "ForwardingFiles.h"
#include "Process.h"
#include "log/LogReader.h"

namespace sortiebook::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCoop =
    "[Sep 15, 2013 8:00:00 PM] Mission: net/coop/camp/Dawn.mis is Playing\r\n"
    "[8:00:05 PM] Bob:Spitfire(0) seat occupied by Bob at 100 200\r\n"
    "[8:00:07 PM] Ann:Yak-3 seat occupied by Ann at 10 20\r\n"
    "[8:30:00 PM] Mission END\r\n"
    " Name: Bob\r\n"
    " State: Landed\r\n"
    " Name: Ann\r\n"
    " State: KIA\r\n";
const std::string kDogfight =
    "[Sep 15, 2013 9:00:00 PM] Mission: net/dogfight/demo/Arena.mis is Playing\r\n"
    "[9:00:05 PM] Bob:Yak-3 seat occupied by Bob at 1 2\r\n"
    "[9:10:00 PM] Bob:Yak-3 shot down by Ace:Bf-109 at 1 2\r\n"
    "[9:10:05 PM] Bob has left\r\n"
    "[9:20:00 PM] Mission END\r\n";
const std::string kLog = kCoop + kDogfight;

const std::string kCoopLine =
    "/coop/camp/Dawn    [8:00:05 PM->8:30:00 PM]    00:29:55    Spitfire    Landed    ";
const std::string kDogfightLine =
    "/dogfight/demo/Arena    [9:00:05 PM->9:10:00 PM]    00:09:55    Yak-3    "
    "shot down by Ace:Bf-109    ";
const std::vector<std::string> kLines = {kCoopLine, kDogfightLine};

// Ends the test program when a step hangs, so a hang fails instead of stalling the run.
class Deadline {
  public:
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    ~Deadline() { ::alarm(0); }
};

// The dialog started on `log`, written to the folder: Bob chosen, both kinds and the Mission,
// Time, Elapsed, Aircraft and Status columns on.
void StartWithReport(DialogDriver& d, const TempDir& dir, std::string_view log = kLog) {
    d.Start(dir.Write("server.lst", log));
    d.Choose("Bob");
    for (const int id : {IDC_OPT_COOP, IDC_OPT_DOGFIGHT, IDC_OPT_MISSION, IDC_OPT_TIME,
                         IDC_OPT_ELAPSED, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) {
        d.Click(id);
    }
}

// A log path that names no readable file: a clear message from the roster fill and from the
// report, no hang, and the lists keep what they showed.
void ExpectRefused(DialogDriver& d, const fs::path& path) {
    const Deadline deadline(60);
    d.ops.messages.clear();
    const std::vector<std::string> pilots = d.Pilots();
    d.ReadFrom(path);
    EXPECT_EQ(d.ops.title, u"Sortiebook ver 1.3 - " + WidePath(path));
    EXPECT_EQ(d.Pilots(), pilots);
    d.Rebuild();
    EXPECT_EQ(d.Messages(),
              (std::vector<std::string>{"Error opening '" + path.string() + "' for name list",
                                        "Error opening '" + path.string() + "' for data search"}));
    EXPECT_TRUE(d.ops.reportLines.empty());
}

// What happens to the log between the roster fill and the next report.
struct LogChange {
    const char* name;
    void (*change)(const fs::path& log);
    std::string logAfter;  // the log's bytes after the change
    std::vector<std::string> lines;
    bool opens;  // false: the report says the log does not open
};

void Replace(const fs::path& log, const std::string& bytes) {
    const fs::path fresh = log.string() + ".new";
    std::ofstream(fresh, std::ios::binary) << bytes;
    fs::rename(fresh, log);
}

const std::string kOtherLog =
    "[Oct 1, 2013 7:00:00 AM] Mission: net/dogfight/x/Other.mis is Playing\n"
    "[7:00:10 AM] Bob:La-5 seat occupied by Bob at 1 2\n"
    "[7:30:00 AM] Mission END\n";
// Cut inside the dogfight's "shot down" line.
const std::size_t kCut = kLog.find("own by Ace");

const LogChange kLogChanges[] = {
    {"deleted", [](const fs::path& log) { fs::remove(log); }, "", {}, false},
    {"emptied", [](const fs::path& log) { fs::resize_file(log, 0); }, "", {}, true},
    {"truncated inside a line",
     [](const fs::path& log) { fs::resize_file(log, kCut); },
     kLog.substr(0, kCut),
     {kCoopLine},
     true},
    {"replaced by another log",
     [](const fs::path& log) { Replace(log, kOtherLog); },
     kOtherLog,
     {"/dogfight/x/Other    [7:00:10 AM->7:30:00 AM]    00:29:50    La-5    "},
     true},
    {"replaced by a log without the pilot",
     [](const fs::path& log) { Replace(log, "[t] Mission: net/coop/a/b.mis\n"); },
     "[t] Mission: net/coop/a/b.mis\n",
     {},
     true},
};

TEST(Faults, LogChangedBetweenRosterAndReport) {
    const TempDir dir;
    for (const LogChange& c : kLogChanges) {
        SCOPED_TRACE(c.name);
        DialogDriver s;
        StartWithReport(s, dir);
        ASSERT_EQ(s.Lines(), kLines);
        c.change(s.logFile);

        s.Rebuild();
        const std::string cannotOpen = "Error opening '" + s.logFile.string() + "' for data search";
        const std::vector<std::string> messages =
            c.opens ? std::vector<std::string>{} : std::vector<std::string>{cannotOpen};
        EXPECT_EQ(s.Lines(), c.lines);
        EXPECT_EQ(s.Messages(), messages);
        EXPECT_EQ(s.Pilots(), (std::vector<std::string>{"Ann", "Bob"})) << "the roster stays";

        // The export reads the log as it is now; a log that does not open leaves the report
        // file empty, and no success is claimed.
        s.ops.messages.clear();
        const fs::path report = dir / "report.txt";
        s.SaveTo(report);
        EXPECT_EQ(s.Messages(), messages);
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\r\n";
        for (std::size_t blanks; (blanks = expected.find("    ")) != std::string::npos;) {
            expected.replace(blanks, 4, "\t");
        }
        EXPECT_EQ(ReadBytes(report), expected);
        fs::remove(report);
        ExpectNormalMode(s, c.lines);

        EXPECT_EQ(fs::exists(s.logFile), c.opens);
        if (c.opens) {
            EXPECT_EQ(ReadBytes(s.logFile), c.logAfter) << "the log is untouched";
        }
    }
}

TEST(Faults, LogGrowsWhileTheReportReadsIt) {
    const TempDir dir;
    ForwardingFiles files;
    DialogDriver s(files);
    StartWithReport(s, dir);
    ASSERT_EQ(s.Lines(), kLines);

    // After each read the server appends the next 50 bytes, cutting lines anywhere, as a
    // writer that flushes often does.
    const std::string more = kDogfight + kCoop;
    std::string unwritten = more;
    int appends = 0;
    files.afterRead = [&] {
        if (unwritten.empty()) return;
        std::ofstream(s.logFile, std::ios::binary | std::ios::app) << unwritten.substr(0, 50);
        unwritten.erase(0, 50);
        ++appends;
    };
    s.Rebuild();
    EXPECT_GT(appends, 1) << "the log grew while it was read";
    // The report holds all that was there, and what the server wrote while it was read.
    EXPECT_EQ(s.Lines(),
              (std::vector<std::string>{kCoopLine, kDogfightLine, kDogfightLine, kCoopLine}));
    EXPECT_TRUE(s.ops.messages.empty());
    EXPECT_EQ(ReadBytes(s.logFile), kLog + more) << "only the server wrote to the log";
}

TEST(Faults, LogAppendedByAnotherProcessDuringReports) {
    // Dogfight missions give the same line however they are cut, so every report of the
    // growing log is the coop line and then copies of one line.
    const TempDir dir;
    DialogDriver s;
    StartWithReport(s, dir);
    const std::string block = kDogfight;
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // A child of this process rather than a program: each block goes to the log in a single
    // write, and the child stops when the test closes the pipe.
    const pid_t server = ::fork();
    ASSERT_NE(server, -1);
    if (server == 0) {
        ::close(stop[1]);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        const int fd = ::open(s.logFile.c_str(), O_WRONLY | O_APPEND);
        char byte;
        // Whole blocks by single writes, until told to stop or 2000 blocks are written.
        for (int i = 0; fd >= 0 && i < 2000 && ::read(stop[0], &byte, 1) < 0; ++i) {
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
                ::_exit(1);
            }
            if (i % 16 == 0) ::usleep(2000);
        }
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ::close(stop[0]);

    int status = 0;
    bool ended = false;
    for (int reports = 0; reports < 500 && !(reports >= 5 && ended); ++reports) {
        s.Rebuild();
        const std::vector<std::string> lines = s.Lines();
        ASSERT_GE(lines.size(), 2u);
        ASSERT_EQ(lines[0], kCoopLine);
        for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(lines[i], kDogfightLine);
        ended = ended || ::waitpid(server, &status, WNOHANG) == server;
    }
    ::close(stop[1]);  // the server stops at the end of the pipe
    if (!ended) {
        ASSERT_EQ(::waitpid(server, &status, 0), server);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Only whole blocks were added, and the report now covers every one of them.
    const std::string bytes = ReadBytes(s.logFile);
    ASSERT_EQ(bytes.substr(0, kLog.size()), kLog);
    const std::size_t blocks = (bytes.size() - kLog.size()) / block.size();
    ASSERT_EQ(bytes.size(), kLog.size() + blocks * block.size());
    ASSERT_GT(blocks, 0u);
    s.Rebuild();
    EXPECT_EQ(s.Lines().size(), 1 + blocks + 1);
    EXPECT_TRUE(s.ops.messages.empty());
}

TEST(Faults, LogThatIsNoReadableFile) {
    const TempDir dir;
    const fs::path folder = dir / "folder.lst";
    fs::create_directory(folder);
    const fs::path fifo = dir / "fifo.lst";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path heldFifo = dir / "held.lst";
    ASSERT_EQ(::mkfifo(heldFifo.c_str(), 0600), 0);
    // A writer that keeps the pipe open and never writes.
    const int writer = ::open(heldFifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);

    for (const fs::path& path : {folder, fifo, heldFifo, fs::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        DialogDriver s;
        StartWithReport(s, dir);
        ASSERT_EQ(s.Lines(), kLines);
        ExpectRefused(s, path);
    }
    ::close(writer);
}

TEST(Faults, LogThatCannotBeRead) {
    const TempDir dir;
    DialogDriver s;
    StartWithReport(s, dir);
    const fs::path locked = dir.Write("locked.lst", kLog);
    fs::permissions(locked, fs::perms::none);
    if (::access(locked.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user reads files without read permission (root)";
    }
    ExpectRefused(s, locked);
    fs::permissions(locked, fs::perms::owner_read);
    EXPECT_EQ(ReadBytes(locked), kLog);
}

TEST(Faults, ReportOntoTheLogByAnotherName) {
    const TempDir dir;
    DialogDriver s;
    StartWithReport(s, dir);
    const fs::path hardLink = dir / "hard.lst";
    fs::create_hard_link(s.logFile, hardLink);
    const fs::path symlink = dir / "soft.lst";
    fs::create_symlink(s.logFile, symlink);
    const fs::path name = s.logFile.filename();
    for (const fs::path& path :
         {dir.path() / "." / name, dir.path() / ".." / dir.path().filename() / name, hardLink,
          symlink}) {
        SCOPED_TRACE(path.string());
        s.ops.messages.clear();
        s.ops.questionAnswers = {Answer::Yes};
        s.SaveTo(path);
        EXPECT_EQ(s.Messages(),
                  (std::vector<std::string>{"Cannot save the report to " + path.string() +
                                            ": it is the log being read"}));
        EXPECT_EQ(ReadBytes(s.logFile), kLog) << "the log is untouched";
        ExpectNormalMode(s, kLines);
    }
}

TEST(Faults, ReportOntoAPipeNobodyReads) {
    const TempDir dir;
    DialogDriver s;
    StartWithReport(s, dir);
    const fs::path fifo = dir / "report.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Deadline deadline(60);
    s.SaveTo(fifo);
    EXPECT_EQ(s.Messages(), (std::vector<std::string>{"Error creating " + fifo.string()}));
    ExpectNormalMode(s, kLines);
}

// A sparse log of more than 4 GiB: a mission starts before the hole, the pilot takes a seat
// after it. The zeros of the hole are hidden pieces, so only the line feed that ends them
// matters. The roster is filled from the mission alone, so the long read happens once.
TEST(Faults, LogBeyondFourGiBIsReadToItsEnd) {
    const TempDir dir;
    DialogDriver s;
    StartWithReport(s, dir, kDogfight);
    ASSERT_EQ(s.Lines(), (std::vector<std::string>{kDogfightLine}));

    const std::uint64_t hole = (std::uint64_t{1} << 32) + 4096;
    const int fd = ::open(s.logFile.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const std::size_t seat = kDogfight.find("[9:00:05");
    const std::string head = kDogfight.substr(0, seat);
    const std::string tail = "\n" + kDogfight.substr(seat);
    const bool written =
        ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
        ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(hole)) ==
            static_cast<ssize_t>(tail.size());
    ::close(fd);
    struct stat st {};
    if (!written || ::stat(s.logFile.c_str(), &st) != 0 ||
        static_cast<std::uint64_t>(st.st_blocks) * 512 > (std::uint64_t{64} << 20)) {
        GTEST_SKIP() << "this file system keeps no sparse files";
    }
    ASSERT_EQ(fs::file_size(s.logFile), hole + tail.size());

    s.Rebuild();
    EXPECT_EQ(s.Lines(), (std::vector<std::string>{kDogfightLine})) << "the seat after the hole";
    EXPECT_TRUE(s.ops.messages.empty());
}

// Logs of odd bytes, alone and in front of the usual missions.
struct OddLog {
    const char* name;
    std::string bytes;
    std::vector<std::string> pilots;
    std::vector<std::string> lines;
};

std::vector<OddLog> OddLogs() {
    std::mt19937 random(9);
    std::string garbage(1 << 20, '\0');
    for (char& c : garbage) {
        // Every byte but 0x1A, which would end the log.
        do c = static_cast<char>(random());
        while (c == '\x1A');
    }
    const std::string zeros(1 << 20, '\0');
    const std::string crs(1 << 20, '\r');
    const std::string longLine(10 << 20, 'x');
    const std::string longSeat = "[8:00:00 PM] Eve:Bf-109 seat occupied by Eve at 1 2 " + longLine;
    const std::vector<std::string> both = {"Ann", "Bob"};
    return {
        {"binary garbage", garbage, {}, {}},
        {"binary garbage, then missions", garbage + "\n" + kLog, both, kLines},
        {"only zero bytes", zeros, {}, {}},
        {"zero bytes, then missions", zeros + "\n" + kLog, both, kLines},
        {"only carriage returns", crs, {}, {}},
        {"carriage returns, then missions", crs + "\n" + kLog, both, kLines},
        {"one line of 10 MB", longLine, {}, {}},
        {"a line of 10 MB, then missions", longLine + "\r\n" + kLog, both, kLines},
        {"a seat line of 10 MB",
         kCoop + longSeat + "\n" + kDogfight,
         {"Ann", "Bob", "Eve"},
         kLines},
    };
}

TEST(Faults, LogsOfOddBytes) {
    const TempDir dir;
    for (const OddLog& c : OddLogs()) {
        SCOPED_TRACE(c.name);
        DialogDriver s;
        StartWithReport(s, dir, c.bytes);
        EXPECT_EQ(s.Pilots(), c.pilots);
        EXPECT_EQ(s.Lines(), c.lines);
        EXPECT_TRUE(s.ops.messages.empty());
        EXPECT_TRUE(ReadBytes(s.logFile) == c.bytes) << "the log is untouched";
    }
}

// Found by the scan's fuzz target: the search for the next piece worth examining chose the
// longer of two words found at one place ("Mission" before the pilot "Mi"), and when that
// word ran past the piece's end it passed over the piece, though the shorter word, the
// pilot's name, lay within it. The pilot's sortie then ended later than it did.
TEST(Faults, PilotNameThatStartsAWordCutAtThePieceLimit) {
    const TempDir dir;
    const std::string stamp = "[9:05:00 PM] ";
    const std::string log =
        "[Sep 15, 2013 9:00:00 PM] Mission: net/dogfight/demo/Arena.mis is Playing\r\n"
        "[9:00:05 PM] Mi:Yak-3 seat occupied by Mi at 1 2\r\n"
        "[9:01:00 PM] Mi:Yak-3 took off at 1 2\r\n" +
        // The line's first piece ends with "Missi".
        stamp + std::string(kPieceLimit - stamp.size() - 5, 'x') + "Mission over\r\n" +
        "[9:10:00 PM] Mi:Yak-3 shot down by Ace:Bf-109 at 1 2\r\n"
        "[9:20:00 PM] Mission END\r\n";
    DialogDriver s;
    s.Start(dir.Write("server.lst", log));
    s.ops.UserSelects(u"Mi");
    s.Click(IDC_OPT_DOGFIGHT);
    for (const int id : {IDC_OPT_TIME, IDC_OPT_AIRCRAFT, IDC_OPT_STATUS}) s.Click(id);
    EXPECT_EQ(s.Lines(),
              (std::vector<std::string>{"[9:00:05 PM->9:01:00 PM]    Yak-3    took off    "}));
}

// The same faults met by the command-line program: a clear message, exit status 1, nothing
// on standard output, no hang, and the log untouched.
TEST(Faults, CommandLineProgram) {
    const TempDir dir;
    const std::string log = dir.Write("server.lst", kLog).string();
    const std::string fifo = (dir / "fifo.lst").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string heldFifo = (dir / "held.lst").string();
    ASSERT_EQ(::mkfifo(heldFifo.c_str(), 0600), 0);
    const int writer = ::open(heldFifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const std::string reportFifo = (dir / "report.fifo").string();
    ASSERT_EQ(::mkfifo(reportFifo.c_str(), 0600), 0);
    const std::string hardLink = (dir / "hard.lst").string();
    fs::create_hard_link(log, hardLink);
    const std::string symlink = (dir / "soft.lst").string();
    fs::create_symlink(log, symlink);
    const std::string missingFolder = (dir / "missing" / "report.txt").string();
    const std::string zeros = dir.Write("zeros.lst", std::string(1 << 20, '\0')).string();

    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string bob = "Bob";
    const Case cases[] = {
        {{"report", fifo, "--pilot", bob},
         "sortiebook-cli: cannot open '" + fifo + "': Not a regular file\n"},
        {{"pilots", heldFifo},
         "sortiebook-cli: cannot open '" + heldFifo + "': Not a regular file\n"},
        {{"pilots", "/dev/zero"}, "sortiebook-cli: cannot open '/dev/zero': Not a regular file\n"},
        {{"report", zeros, "--pilot", bob},
         "sortiebook-cli: no pilot 'Bob' takes a seat in the log\n"},
        {{"report", log, "--pilot", bob, "--output", missingFolder},
         "sortiebook-cli: cannot create '" + missingFolder + "': No such file or directory\n"},
        {{"report", log, "--pilot", bob, "--output", dir.path().string()},
         "sortiebook-cli: cannot create '" + dir.path().string() + "': Is a directory\n"},
        {{"report", log, "--pilot", bob, "--output", reportFifo},
         "sortiebook-cli: cannot create '" + reportFifo + "': No such device or address\n"},
        {{"report", log, "--pilot", bob, "--output", hardLink},
         "sortiebook-cli: refusing to write the report over '" + log + "', a log being read\n"},
        {{"report", hardLink, "--pilot", bob, "--output", symlink},
         "sortiebook-cli: refusing to write the report over '" + hardLink +
             "', a log being read\n"},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& arg : c.args) command += " " + arg;
        SCOPED_TRACE(command);
        const ProgramRun run = RunProgram(SORTIEBOOK_CLI, c.args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    ::close(writer);
    EXPECT_EQ(ReadBytes(log), kLog) << "the log is untouched";
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // Odd bytes before the missions change nothing in the report.
    const ProgramRun plain =
        RunProgram(SORTIEBOOK_CLI, {"report", log, "--pilot", bob}, dir.path());
    ASSERT_EQ(plain.status, 0);
    ASSERT_NE(plain.out, "");
    for (const OddLog& c : OddLogs()) {
        if (c.lines != kLines) continue;
        SCOPED_TRACE(c.name);
        const std::string odd = dir.Write("odd.lst", c.bytes).string();
        const ProgramRun run =
            RunProgram(SORTIEBOOK_CLI, {"report", odd, "--pilot", bob}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, plain.out);
    }
}

}  // namespace
}  // namespace sortiebook::testing

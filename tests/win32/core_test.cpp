// The core's Windows file system and code page, checked on Windows (run under wine, once per
// user code page): sharing with a server that appends to or renames its log, refusals of
// folders and devices, the identity of files, reads in place and a log read in parts on
// threads of their own, and conversions that never give wrong bytes.
// Prints one line per failed check and a closing count; exits non-zero on any failure.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Checks.h"
#include "files/File.h"
#include "files/ScratchFile.h"
#include "log/LogParts.h"
#include "report/ReportLine.h"
#include "scan/HistoryScan.h"
#include "scan/ServerScan.h"
#include "text/CodePage.h"
#include "text/Utf8.h"

namespace {

using namespace sortiebook;
using namespace sortiebook::win32test;

std::string Hex(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        std::array<char, 4> b{};
        std::snprintf(b.data(), b.size(), "%02X ", static_cast<unsigned char>(c));
        out += b.data();
    }
    return out;
}

std::optional<std::string> ReadAll(const std::filesystem::path& path) {
    const auto file = NativeFileSystem().OpenForReading(path, nullptr);
    if (!file) return std::nullopt;
    std::string bytes;
    std::array<char, 7> buffer{};  // small, so a read ends inside the file
    for (std::ptrdiff_t n; (n = file->Read(buffer.data(), buffer.size())) > 0;)
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    return bytes;
}

bool Write(const std::filesystem::path& path, const std::string& bytes) {
    const auto file = NativeFileSystem().CreateForWriting(path, nullptr);
    return file && file->Write(bytes) && file->Close();
}

void CheckFiles(const std::filesystem::path& folder) {
    FileSystem& files = NativeFileSystem();
    const auto log = folder / L"server.lst";
    const auto other = folder / L"other.lst";

    // Writing creates the file, and empties it when it exists; bytes go out as they are.
    Check(Write(log, "first line, longer than the second\n"), "create a file");
    Check(Write(log, "A\r\nB\n"), "write the file again");
    Check(ReadAll(log) == std::string("A\r\nB\n"), "the file holds the last bytes written");

    // A server that keeps its log open for writing, sharing only reading, and appends.
    const HANDLE server = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(server != INVALID_HANDLE_VALUE, "the server opens its log");
    {
        const auto reading = files.OpenForReading(log, nullptr);
        Check(reading != nullptr, "the log opens while the server writes it");
        DWORD written = 0;
        WriteFile(server, "C\n", 2, &written, nullptr);
        std::string bytes;
        std::array<char, 64> buffer{};
        for (std::ptrdiff_t n; reading && (n = reading->Read(buffer.data(), buffer.size())) > 0;)
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
        Check(bytes == "A\r\nB\nC\n", "the reader sees what the server appended: " + Hex(bytes));
    }
    CloseHandle(server);

    // The server may rotate its log (rename it) while a report reads it.
    {
        const auto reading = files.OpenForReading(log, nullptr);
        const auto rotated = folder / L"server.1.lst";
        Check(MoveFileExW(log.c_str(), rotated.c_str(), MOVEFILE_REPLACE_EXISTING) != 0,
              "the log can be renamed while it is read");
        MoveFileExW(rotated.c_str(), log.c_str(), MOVEFILE_REPLACE_EXISTING);
    }

    FileError error;
    Check(files.OpenForReading(folder, &error) == nullptr && error.reason == "Is a directory",
          "a folder is refused as a folder: \"" + error.reason + "\"");
    error = {};
    Check(files.OpenForReading(L"NUL", &error) == nullptr && error.reason == "Not a regular file",
          "a device is refused: \"" + error.reason + "\"");
    error = {};
    Check(files.OpenForReading(folder / L"missing.lst", &error) == nullptr &&
              !error.reason.empty() && error.reason.find("Error ") != 0 &&
              error.reason.back() != '\n',
          "a missing file gives the system's reason: \"" + error.reason + "\"");
    error = {};
    Check(files.CreateForWriting(folder / L"no such folder" / L"x.txt", &error) == nullptr &&
              !error.reason.empty(),
          "a file in a missing folder is not created: \"" + error.reason + "\"");

    // The same file however its path is written; another file is another.
    Check(Write(other, "x"), "create a second file");
    const std::wstring upper = [&] {
        std::wstring s = log.wstring();
        for (wchar_t& c : s) c = static_cast<wchar_t>(towupper(c));
        return s;
    }();
    Check(files.SameFile(log, upper), "a path in capitals names the same file");
    Check(files.SameFile(log, folder / L"." / L"server.lst"), "a path through . is the same file");
    Check(!files.SameFile(log, other), "two files are not the same");
    Check(!files.SameFile(log, folder / L"missing.lst"), "a missing file is no file");

    // Paths are taken as the wide text they are.
    const std::u16string wide = u"C:\\Gr\u00FC\u00DFe\\\u65E5\u672C.lst";
    const auto native = NativePath(wide);
    Check(native && native->wstring() == std::wstring(wide.begin(), wide.end()),
          "a path keeps every character");
    const auto named = folder / L"\u00C4rger \u65E5\u672C.lst";
    Check(Write(named, "z") && ReadAll(named) == std::string("z"),
          "a file with characters beyond the code page is written and read");
}

void CheckCodePage() {
    const CodePage& page = DefaultCodePage();
    const UINT acp = GetACP();
    CPINFO info{};
    GetCPInfo(acp, &info);
    std::printf("code page %u (%s)\n", acp, info.MaxCharSize == 1 ? "single-byte" : "multi-byte");
    Check(page.Number() == static_cast<int>(acp), "the default page is the user's ANSI page");
    Check(page.IsSingleByte() == (info.MaxCharSize == 1), "single-byte as the system says");

    // No byte comes back as another byte: decoded text encodes to the same byte or fails.
    if (page.IsSingleByte()) {
        int exact = 0;
        for (int b = 1; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const WideText text = page.Decode(byte);
            const auto back = page.Encode(text);
            Check(!back || *back == byte, "byte " + Hex(byte) + "comes back as itself or fails");
            exact += back == byte ? 1 : 0;
        }
        Check(exact >= 128, "ASCII and the page's letters come back: " + std::to_string(exact));
    }
    // A text of several characters, with the page's own letters where it has them.
    const WideText mixed = page.Number() == 932    ? u"Ace \u65E5\u672C \u30C6\u30B9\u30C8"
                           : page.Number() == 1253 ? u"Ace \u0391\u03B8\u03AE\u03BD\u03B1"
                           : page.Number() == 1251 ? u"Ace \u0418\u0432\u0430\u043D"
                                                   : u"Ace M\u00FCller";
    const auto encoded = page.Encode(mixed);
    Check(encoded && page.Decode(*encoded) == mixed,
          "a name of the page's letters makes the round trip: " + Hex(encoded.value_or("")));
    if (page.Number() == 932)
        Check(encoded == std::string("Ace \x93\xFA\x96\x7B \x83\x65\x83\x58\x83\x67"),
              "the bytes of code page 932");

    // No best fit: a letter the page lacks is not replaced by a look-alike.
    for (const char16_t* absent : {u"\u0101", u"\u20AC\u0101x", u"\u0100"}) {
        const auto bytes = page.Encode(absent);
        Check(!bytes, "a letter the page lacks fails to encode, not " + Hex(bytes.value_or("")));
    }
    Check(page.Encode(u"") == std::string(), "the empty text encodes to nothing");
    Check(page.Decode("").empty(), "nothing decodes to the empty text");
    // A lone lead byte at the end of a piece decodes to something, without failing.
    page.Decode("abc\x93");
}

}  // namespace

// With --codepage only the code page is checked: the host may lack the locale that would
// let wine name files in the characters of another code page.
// Every pilot's missions as lines, by the pilot's place among the names.
struct ServerLines final : ServerSink {
    explicit ServerLines(std::size_t pilots) : lines(pilots) {}
    std::vector<std::vector<std::u16string>> lines;
    void OnMission(std::size_t pilot, const MissionRecord& m) override {
        lines[pilot].push_back(ComposeReportLine(m, ColumnOptions::All(), u"|"));
    }
};

void CheckParts(const std::filesystem::path& folder) {
    const auto path = folder / L"parts.lst";
    std::string log;
    for (int m = 0; m < 300; ++m) {
        log += "[Jan 1, 2020 8:00:00 PM] Mission: net/dogfight/a/M" + std::to_string(m) +
               ".mis is Playing\r\n";
        for (const char* pilot : {"Al", "Bo", "Cy"}) {
            log += std::string("[8:00:01 PM] ") + pilot + ":P-39(0) seat occupied by " + pilot +
                   " at 1 2\r\n";
        }
        for (int i = 0; i < 20; ++i) log += "[8:01:00 PM] Al:P-39 fired at Bo:P-39 at 1 2\r\n";
        log += "[8:02:00 PM] Bo:P-39 shot down by Cy:P-39 at 1 2\r\n";
        if (m % 3 != 0) log += "[8:09:00 PM] Mission END\r\n";
    }
    Check(Write(path, log), "write a log of many missions");
    const auto file = NativeFileSystem().OpenForReading(path, nullptr);
    if (!Check(file != nullptr, "open the log of many missions")) return;
    Check(file->Size() == log.size(), "the log's size");
    std::array<char, 64> bytes{};
    Check(file->ReadAt(bytes.data(), 10, 1000) == 10 &&
              std::string(bytes.data(), 10) == log.substr(1000, 10),
          "a read in place gives the bytes at its offset");
    Check(file->ReadAt(bytes.data(), 10, log.size()) == 0, "a read in place at the end gives none");
    Check(file->Read(bytes.data(), 10) == 10 && std::string(bytes.data(), 10) == log.substr(0, 10),
          "a read from start to end is not moved by the reads in place");

    InputFile* const files[] = {file.get()};
    const std::vector<std::string> names = {"Al", "Bo", "Cy"};
    const ScanModes modes;
    auto scan = [&](std::span<const LogCut> cuts) {
        std::vector<ServerLines> lines(cuts.size() + 1, ServerLines(names.size()));
        std::vector<std::unique_ptr<ServerScan>> scans(cuts.size() + 1);
        const PartsRead read = ReadInParts(files, cuts, [&](std::size_t k, LogReader& reader) {
            scans[k] = std::make_unique<ServerScan>(names, MissionKinds{true, true},
                                                    *BuiltInCodePage(1252), lines[k], modes);
            FeedScan(reader, *scans[k]);
        });
        ServerLines all(names.size());
        if (!Check(read.parts == scans.size() && !read.failedFile, "every part read")) return all;
        scans.back()->OnEnd();
        for (const ServerLines& part : lines) {
            for (std::size_t p = 0; p < names.size(); ++p) {
                all.lines[p].insert(all.lines[p].end(), part.lines[p].begin(), part.lines[p].end());
            }
        }
        return all;
    };
    const std::vector<LogCut> cuts =
        FindCuts(files, 4, 1, MissionStartKey(modes),
                 [&](std::string_view piece) { return IsMissionStartUnder(piece, modes); });
    Check(cuts.size() == 3, "the log is cut in four parts");
    const ServerLines whole = scan({});
    Check(whole.lines[0].size() == 300, "every mission of a pilot");
    Check(scan(cuts).lines == whole.lines, "the parts give every pilot what one read gives");
}

// The names of a folder's files.
std::vector<std::wstring> Names(const std::filesystem::path& folder) {
    std::vector<std::wstring> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().wstring());
    }
    return names;
}

// Scratch files are made in the folder TMP names, never in the root of a drive, and leave no
// name behind; a report file takes an earlier one's place only once it is written whole.
void CheckScratchAndWholeFiles(const std::filesystem::path& folder) {
    const auto scratchFolder = folder / L"scratch \u00C4";
    std::filesystem::create_directories(scratchFolder);
    std::array<wchar_t, 32768> was{};
    const bool hadTmp = GetEnvironmentVariableW(L"TMP", was.data(), was.size()) != 0;
    SetEnvironmentVariableW(L"TMP", scratchFolder.c_str());
    {
        ScratchFile scratch;
        const std::string bytes(std::size_t{5} << 20, 'x');
        Check(scratch.Append("head") && scratch.Append(bytes), "a scratch file takes 5 MiB");
        const std::vector<std::wstring> names = Names(scratchFolder);
        Check(names.size() == 1 && names[0].starts_with(L"sortiebook-"),
              "the scratch file is made in the folder TMP names");
        std::string back(6, '\0');
        Check(scratch.ReadAt(back.data(), back.size(), 2) && back == "adxxxx",
              "the scratch file gives its bytes back");
        Check(!scratch.ReadAt(back.data(), back.size(), scratch.Size() - 2),
              "a read past the scratch file's end fails");
        Check(!scratch.Failure(), "no scratch failure");
    }
    Check(Names(scratchFolder).empty(), "a closed scratch file leaves no name behind");
    const auto missing = folder / L"missing";
    const std::wstring missingText = missing.wstring();
    SetEnvironmentVariableW(L"TMP", missing.c_str());
    {
        ScratchFile scratch;
        Check(!scratch.Append("x") && scratch.Failure() &&
                  scratch.Failure()->folder ==
                      ToUtf8(WideText(missingText.begin(), missingText.end())) &&
                  !scratch.Failure()->reason.empty(),
              "a missing folder is named with the system's reason: " +
                  (scratch.Failure() ? scratch.Failure()->folder + ": " + scratch.Failure()->reason
                                     : std::string()));
    }
    SetEnvironmentVariableW(L"TMP", hadTmp ? was.data() : nullptr);

    FileSystem& files = NativeFileSystem();
    const auto reports = folder / L"reports";
    std::filesystem::create_directories(reports);
    const auto target = reports / L"report.txt";
    const std::vector<std::wstring> alone = {L"report.txt"};
    Check(Write(target, "old"), "write an earlier report");
    {
        const auto dropped = files.CreateWhole(target, nullptr);
        Check(dropped && dropped->Write("new, unfinished"), "a report is written beside the old");
        Check(Names(reports).size() == 2 && ReadAll(target) == std::string("old"),
              "the earlier report stays while the new one is written");
    }
    Check(Names(reports) == alone && ReadAll(target) == std::string("old"),
          "a report dropped unfinished leaves the earlier one and nothing else");
    {
        const auto interrupted = files.CreateWhole(target, nullptr);
        Check(interrupted && interrupted->Write("new"), "a report is written again");
        RemoveUnfinishedFile();
        // Removed: gone once the file is closed, as when the process ends.
        Check(!interrupted->Close(), "a report removed by an interruption is not finished");
        Check(Names(reports) == alone, "an interruption removes the unfinished report");
    }
    Check(ReadAll(target) == std::string("old"), "an interruption leaves the earlier report");
    const auto whole = files.CreateWhole(target, nullptr);
    Check(whole && whole->Write("new") && whole->Close(), "a report is written whole");
    Check(Names(reports) == alone && ReadAll(target) == std::string("new"),
          "a report written whole takes the earlier one's place");
    const auto device = files.CreateWhole(L"NUL", nullptr);
    Check(device && device->Write("x") && device->Close(), "a device is written in place");
    FileError error;
    Check(files.CreateWhole(folder / L"no such folder" / L"x.txt", &error) == nullptr &&
              !error.reason.empty(),
          "a report in a missing folder is not created: \"" + error.reason + "\"");
}

int wmain(int argc, wchar_t** argv) {
    const bool codePageOnly = argc == 2 && std::wstring(argv[1]) == L"--codepage";
    std::array<wchar_t, MAX_PATH + 1> temp{};
    GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
    const std::filesystem::path folder = std::filesystem::path(temp.data()) / L"sortiebook-core";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);

    if (!codePageOnly) {
        CheckFiles(folder);
        CheckParts(folder);
        CheckScratchAndWholeFiles(folder);
    }
    CheckCodePage();

    std::filesystem::remove_all(folder, ignored);
    return Finish("core");
}

// The log path of a command line, on arbitrary command lines: the path is the text after
// the program's name with only double quotes and blanks trimmed from its ends; and at
// start-up the dialog opens exactly that path, or nothing when it is empty.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "tests/FakeWindowOps.h"
#include "ui/CommandLine.h"
#include "ui/HangarDlg.h"

using namespace sortiebook;
using namespace sortiebook::fuzz;

namespace {

// A file system where nothing opens; it records the paths it is asked for.
class NoFiles final : public FileSystem {
  public:
    std::unique_ptr<InputFile> OpenForReading(const std::filesystem::path& path,
                                              FileError*) override {
        opened.push_back(path);
        return nullptr;
    }
    std::unique_ptr<OutputFile> CreateForWriting(const std::filesystem::path& path,
                                                 FileError*) override {
        opened.push_back(path);
        return nullptr;
    }
    bool SameFile(const std::filesystem::path&, const std::filesystem::path&) override {
        return false;
    }
    std::vector<std::filesystem::path> opened;
};

bool Trimmed(char16_t c) { return c == u'"' || c == u' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const bool wide = (input.Byte() & 1) != 0;
    const std::string_view bytes = input.Rest();
    WideText commandLine;
    if (wide) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            commandLine.push_back(
                static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
    } else {
        for (const char c : bytes) commandLine.push_back(static_cast<unsigned char>(c));
    }

    const WideText path = LogPathInCommandLine(commandLine);
    if (!path.empty()) {
        FUZZ_CHECK(!Trimmed(path.front()) && !Trimmed(path.back()));
    }
    // The path is the rest of the line after the program's ".exe", only trimmed.
    if (const auto exe = commandLine.find(u".exe"); exe != WideText::npos) {
        const WideView rest = WideView(commandLine).substr(exe + 4);
        const auto at = path.empty() ? 0 : rest.find(path);
        FUZZ_CHECK(at != WideView::npos);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (i < at || i >= at + path.size()) FUZZ_CHECK(Trimmed(rest[i]));
        }
    } else {
        FUZZ_CHECK(WideView(commandLine).find(path) != WideView::npos);
    }

    // Start-up opens the path for the roster, and reports that it does not open.
    testing::FakeWindowOps ops;
    ops.commandLine = commandLine;
    NoFiles files;
    CHangarDlg dialog(ops, DefaultCodePage(), files);
    dialog.PrepareDialog();
    FUZZ_CHECK(dialog.m_logPath == path);
    if (path.empty()) {
        FUZZ_CHECK(files.opened.empty());
        FUZZ_CHECK(ops.messages.empty());
    } else {
        const auto native = NativePath(path);
        FUZZ_CHECK(files.opened.size() == (native ? 1u : 0u));
        FUZZ_CHECK(!native || files.opened[0] == *native);
        FUZZ_CHECK(ops.MessageTexts() ==
                   std::vector<WideText>{u"Error opening '" + path + u"' for name list"});
    }
    FUZZ_CHECK(ops.pilots.empty());
    return 0;
}

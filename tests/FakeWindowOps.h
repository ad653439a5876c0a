// A window layer for tests: records the lists, the title and every message, and answers the
// file chooser and questions from a script.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/WindowOps.h"

namespace sortiebook::testing {

class FakeWindowOps : public WindowOps {
  public:
    struct Message {
        enum Kind { Error, Failure, Question } kind;
        WideText text;
    };

    // What the window shows.
    std::vector<WideText> pilots;
    int selectedPilot = -1;
    std::vector<WideText> reportLines;
    bool useTabsChecked = false;
    WideText title;
    std::vector<WideText> titles;  // every title set, in order
    IconHandle bigIcon = nullptr;
    IconHandle smallIcon = nullptr;
    std::vector<Message> messages;
    std::vector<FileChooserParams> chooserRequests;
    std::optional<int> closedWith;
    int busyDepth = 0;
    int busyCount = 0;
    // The check items of each report-list menu shown, and each whole menu.
    std::vector<std::vector<MenuItem>> reportMenus;
    std::vector<std::vector<MenuItem>> wholeMenus;
    // The report list's selected line (-1: none) and the line at its top, as a list box
    // keeps them: deleting the selected line leaves none selected.
    int selectedLine = -1;
    int topLine = 0;
    // The follow timer's period while it runs, and how often it was started.
    std::optional<int> followTimer;
    int followTimerStarts = 0;
    // Each file opened in the browser; whether opening it succeeds.
    std::vector<WideText> opened;
    bool browserOpens = true;

    // The script.
    WideText commandLine = u"\"C:\\Games\\Sortiebook.exe\"";
    std::deque<std::optional<WideText>> chooserAnswers;  // nullopt: cancelled
    std::deque<Answer> questionAnswers;
    std::deque<std::optional<int>> menuAnswers;  // nullopt: dismissed
    bool minimised = false;
    IconPaintMetrics paintMetrics;
    struct Painted {
        IconHandle icon;
        int x, y;
    };
    std::optional<Painted> painted;
    bool paintedDefault = false;

    static inline const int kIcon = 128;

    IconHandle LoadAppIcon() override { return &kIcon; }
    void SetBigIcon(IconHandle icon) override { bigIcon = icon; }
    void SetSmallIcon(IconHandle icon) override { smallIcon = icon; }
    void SetTitle(WideView text) override {
        title = text;
        titles.emplace_back(text);
    }
    WideText CommandLine() override { return commandLine; }
    void CloseDialog(int result) override { closedWith = result; }

    int PilotCount() override { return static_cast<int>(pilots.size()); }
    void DeletePilot(int index) override {
        pilots.erase(pilots.begin() + index);
        if (selectedPilot == index)
            selectedPilot = -1;
        else if (selectedPilot > index)
            --selectedPilot;
    }
    void AddPilot(WideView name) override {
        // Sorted without regard to case, as the Windows list inserts: a bisection that stops
        // at the first name it meets equal to the new one but for case and puts the new one
        // in front of it.
        std::size_t low = 0, high = pilots.size();
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            const int order = CompareFolded(name, pilots[mid]);
            if (order == 0) {
                low = mid;
                break;
            }
            if (order < 0)
                high = mid;
            else
                low = mid + 1;
        }
        const int index = static_cast<int>(low);
        pilots.insert(pilots.begin() + index, WideText(name));
        if (selectedPilot >= index) ++selectedPilot;
    }
    void SelectPilot(int index) override { selectedPilot = index; }
    std::optional<WideText> SelectedPilot() override {
        if (selectedPilot < 0) return std::nullopt;
        return pilots.at(static_cast<std::size_t>(selectedPilot));
    }
    // The user picks a name in the list (the front end then sends CBN_SELCHANGE).
    void UserSelects(WideView name) {
        const auto it = std::find(pilots.begin(), pilots.end(), name);
        selectedPilot = it == pilots.end() ? -1 : static_cast<int>(it - pilots.begin());
    }

    int ReportCount() override { return static_cast<int>(reportLines.size()); }
    void DeleteReportLine(int index) override {
        reportLines.erase(reportLines.begin() + index);
        if (selectedLine == index)
            selectedLine = -1;
        else if (selectedLine > index)
            --selectedLine;
        topLine = std::max(0, std::min(topLine, ReportCount() - 1));
    }
    void AppendReportLine(WideView line) override { reportLines.emplace_back(line); }

    ReportPlace ReportListPlace() override { return {selectedLine, topLine}; }
    void SetReportListPlace(const ReportPlace& place) override {
        selectedLine = place.selected < ReportCount() ? place.selected : -1;
        topLine = std::max(0, std::min(place.top, ReportCount() - 1));
    }

    void StartFollowTimer(int milliseconds) override {
        followTimer = milliseconds;
        ++followTimerStarts;
    }
    void StopFollowTimer() override { followTimer.reset(); }

    void SetUseTabsChecked(bool checked) override { useTabsChecked = checked; }
    bool IsUseTabsChecked() override { return useTabsChecked; }

    std::optional<int> ShowReportMenu(const std::vector<MenuItem>& items) override {
        wholeMenus.push_back(items);
        std::vector<MenuItem> checks;
        for (const MenuItem& item : items) {
            if (item.kind == MenuItemKind::Check) checks.push_back(item);
        }
        reportMenus.push_back(checks);
        if (menuAnswers.empty()) return std::nullopt;
        const std::optional<int> answer = menuAnswers.front();
        menuAnswers.pop_front();
        return answer;
    }

    std::optional<WideText> ChooseFile(const FileChooserParams& params) override {
        chooserRequests.push_back(params);
        if (chooserAnswers.empty()) return std::nullopt;
        auto answer = chooserAnswers.front();
        chooserAnswers.pop_front();
        return answer;
    }

    bool OpenInBrowser(WideView path) override {
        opened.emplace_back(path);
        return browserOpens;
    }

    void ShowError(WideView text) override { messages.push_back({Message::Error, WideText(text)}); }
    void ShowFailure(WideView text) override {
        messages.push_back({Message::Failure, WideText(text)});
    }
    // Runs while a question is on the screen.
    std::function<void()> onQuestion;
    Answer AskYesNoCancel(WideView question) override {
        messages.push_back({Message::Question, WideText(question)});
        if (onQuestion) onQuestion();
        if (questionAnswers.empty()) return Answer::Cancel;
        const Answer answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }

    void BeginBusy() override {
        ++busyDepth;
        ++busyCount;
    }
    void EndBusy() override { --busyDepth; }
    // Each time the window is let paint during long work; what the user does meanwhile.
    int paints = 0;
    std::function<void()> onPaintDuringWork;
    void LetPaint() override {
        ++paints;
        if (onPaintDuringWork) onPaintDuringWork();
    }

    bool IsMinimised() override { return minimised; }
    IconPaintMetrics MinimisedPaintMetrics() override { return paintMetrics; }
    void PaintMinimisedIcon(IconHandle icon, int x, int y) override {
        painted = Painted{icon, x, y};
    }
    void PaintDefault() override { paintedDefault = true; }

    // The texts of all messages, in order.
    std::vector<WideText> MessageTexts() const {
        std::vector<WideText> texts;
        for (const auto& m : messages) texts.push_back(m.text);
        return texts;
    }
};

}  // namespace sortiebook::testing

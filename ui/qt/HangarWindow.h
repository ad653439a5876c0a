// The main dialog on Qt 6 Widgets: the controls laid out from the dialog template, and the
// window operations the controller calls. Every notification of a control goes to the
// controller's one routing entry point with the id and code its routing table expects.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <map>
#include <vector>

#include "ui/DialogTemplate.h"
#include "ui/WindowOps.h"

class QCheckBox;
class QListView;
class QTimer;

namespace sortiebook {

class CHangarDlg;
class PilotComboBox;
class ReportListModel;

class HangarWindow final : public QDialog, public WindowOps {
    Q_OBJECT

  public:
    // `commandLine`: the program's name and its arguments, as the controller reads them.
    explicit HangarWindow(WideText commandLine);
    ~HangarWindow() override;

    // From now on the controls' notifications go to `dialog`.
    void Attach(CHangarDlg& dialog);
    // Runs the controller's initialisation; a failure raised inside it is shown, and the
    // dialog opens all the same.
    void Prepare();

    // The control of an id of the template (the label has none); null for any other id.
    QWidget* Control(int id) const;
    // The pixel size of this dialog's units.
    DialogBaseUnits BaseUnits() const { return baseUnits_; }
    // The style's vertical spacing between controls, in pixels.
    int LayoutSpacing() const;
    // The caption of every message box: the program file's name without its extension.
    QString MessageCaption() const { return caption_; }

    // Window operations.
    IconHandle LoadAppIcon() override;
    void SetBigIcon(IconHandle icon) override;
    void SetSmallIcon(IconHandle icon) override;
    void SetTitle(WideView title) override;
    WideText CommandLine() override;
    void CloseDialog(int result) override;

    int PilotCount() override;
    void DeletePilot(int index) override;
    void AddPilot(WideView name) override;
    void SelectPilot(int index) override;
    std::optional<WideText> SelectedPilot() override;

    int ReportCount() override;
    void DeleteReportLine(int index) override;
    void AppendReportLine(WideView line) override;
    void ClearReport() override;

    ReportPlace ReportListPlace() override;
    void SetReportListPlace(const ReportPlace& place) override;

    void StartFollowTimer(int milliseconds) override;
    void StopFollowTimer() override;

    void SetUseTabsChecked(bool checked) override;
    bool IsUseTabsChecked() override;

    std::optional<int> ShowReportMenu(const std::vector<MenuItem>& items) override;

    std::optional<WideText> ChooseFile(const FileChooserParams& params) override;
    bool OpenInBrowser(WideView path) override;

    void ShowError(WideView text) override;
    void ShowFailure(WideView text) override;
    Answer AskYesNoCancel(WideView question) override;

    void BeginBusy() override;
    void EndBusy() override;
    void LetPaint() override;

    bool IsMinimised() override;
    IconPaintMetrics MinimisedPaintMetrics() override;
    void PaintMinimisedIcon(IconHandle icon, int x, int y) override;
    void PaintDefault() override;

  protected:
    // Escape and the window manager's close come here: they act as Cancel.
    void reject() override;
    // The report list's menu keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateControls();
    void Notify(int controlId, int notificationCode);
    // The user asked for the report list's menu at `at`, a point of the list's viewport.
    void RequestReportMenu(const QPoint& at);
    // Puts the names added while busy at their sorted places.
    void FlushPilots();

    WideText commandLine_;
    QString caption_;
    QIcon icon_;
    DialogBaseUnits baseUnits_;
    CHangarDlg* dialog_ = nullptr;
    std::map<int, QWidget*> controls_;
    PilotComboBox* pilotCombo_ = nullptr;
    QListView* reportList_ = nullptr;
    ReportListModel* reportModel_ = nullptr;
    QCheckBox* useTabs_ = nullptr;
    // Ticks while the log is followed.
    QTimer* followTimer_ = nullptr;
    // Where the report list's menu was asked for, on the screen.
    QPoint reportMenuAt_;
    std::vector<WideText> pendingPilots_;
    int busyDepth_ = 0;
};

}  // namespace sortiebook

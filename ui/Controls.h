// The dialog's control members: each is bound to a control id at initialisation and reaches
// its control only through the window operations.
#pragma once

#include <optional>

#include "ui/WindowOps.h"

namespace sortiebook {

// A control of the dialog, bound to its id at initialisation.
class CControl {
  public:
    void Bind(WindowOps& ops, int id) {
        ops_ = &ops;
        id_ = id;
    }
    bool IsBound() const { return ops_ != nullptr; }
    int Id() const { return id_; }

  protected:
    WindowOps& Ops() const { return *ops_; }

  private:
    WindowOps* ops_ = nullptr;
    int id_ = 0;
};

// The sorted pilot drop-down list.
class CComboBox : public CControl {
  public:
    int GetCount() const { return Ops().PilotCount(); }
    void DeleteString(int index) const { Ops().DeletePilot(index); }
    void AddString(WideView name) const { Ops().AddPilot(name); }
    void SetCurSel(int index) const { Ops().SelectPilot(index); }
    std::optional<WideText> GetSelectedText() const { return Ops().SelectedPilot(); }
    void ResetContent() const {
        while (GetCount() != 0) DeleteString(0);
    }
};

// The unsorted report list.
class CListBox : public CControl {
  public:
    int GetCount() const { return Ops().ReportCount(); }
    void DeleteString(int index) const { Ops().DeleteReportLine(index); }
    void AddString(WideView line) const { Ops().AppendReportLine(line); }
    void ResetContent() const { Ops().ClearReport(); }
    WindowOps::ReportPlace GetPlace() const { return Ops().ReportListPlace(); }
    void SetPlace(const WindowOps::ReportPlace& place) const { Ops().SetReportListPlace(place); }
};

// The "Use Tabs when writing to file" box.
class CButton : public CControl {
  public:
    void SetCheck(bool checked) const { Ops().SetUseTabsChecked(checked); }
    bool GetCheck() const { return Ops().IsUseTabsChecked(); }
};

// The direction of a control exchange: binding at initialisation, storing when OK is pressed.
enum class Exchange { Bind, Store };

}  // namespace sortiebook

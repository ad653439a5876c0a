/*
 * Binds each pair of control id and notification code to the CHangarDlg method it runs, as one
 * constant table handed out as a read-only view.
 */
#include "ui/RoutingTable.h"

#include <array>

#include "ui/HangarDlg.h"
#include "ui/resource.h"

namespace sortiebook {

namespace {

// The row count is part of the type: an added row needs the 15 raised with it, and a count beyond
// the rows would leave entries with a null operation.
const std::array<CommandRoute, 15> kRoutes = {{
    {IDC_PILOT_NAME, CBN_SELCHANGE, &CHangarDlg::RebuildReport},
    {IDC_PILOT_NAME, CBN_DROPDOWN, &CHangarDlg::OnPilotDropDown},
    {IDC_OPT_DOGFIGHT, BN_CLICKED, &CHangarDlg::OnOptDogfight},
    {IDC_OPT_COOP, BN_CLICKED, &CHangarDlg::OnOptCoop},
    {IDC_OPT_AIRCRAFT, BN_CLICKED, &CHangarDlg::OnOptAircraft},
    {IDC_OPT_ELAPSED, BN_CLICKED, &CHangarDlg::OnOptElapsed},
    {IDC_OPT_MISSION, BN_CLICKED, &CHangarDlg::OnOptMission},
    {IDC_OPT_TIME, BN_CLICKED, &CHangarDlg::OnOptTime},
    {IDC_OPT_STATUS, BN_CLICKED, &CHangarDlg::OnOptStatus},
    {IDC_OPT_DATE, BN_CLICKED, &CHangarDlg::OnOptDate},
    {IDC_SAVE_TO_FILE, BN_CLICKED, &CHangarDlg::OnSaveToFile},
    {IDC_READ_FROM, BN_CLICKED, &CHangarDlg::OnReadFrom},
    {IDC_USE_TABS, BN_CLICKED, &CHangarDlg::OnUseTabs},
    {IDOK, BN_CLICKED, &CHangarDlg::OnOK},
    {IDCANCEL, BN_CLICKED, &CHangarDlg::OnCancel},
}};

}  // namespace

std::span<const CommandRoute> CommandRoutes() { return kRoutes; }

}  // namespace sortiebook

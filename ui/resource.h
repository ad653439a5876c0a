// Ids shared by the resource script and the code. Where the system headers define the same
// names, the definitions here are token for token the same.
#pragma once

#define IDD_MAIN 102
#define IDI_APP 128

#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

#define IDC_PILOT_NAME 1000
#define IDC_REPORT_LIST 1004
#define IDC_OPT_COOP 1005
#define IDC_OPT_DOGFIGHT 1006
#define IDC_OPT_AIRCRAFT 1007
#define IDC_OPT_ELAPSED 1008
#define IDC_OPT_MISSION 1009
#define IDC_OPT_TIME 1010
#define IDC_OPT_STATUS 1011
#define IDC_OPT_DATE 1012
#define IDC_SAVE_TO_FILE 1021
#define IDC_READ_FROM 1022
#define IDC_USE_TABS 1023

// The report list's menu items, also on the window menu: multiples of 16 below 0xF000, since
// the system keeps the low four bits of a window-menu command for itself.
#define IDM_MISSIONS_ANY_FOLDER 0x0200
#define IDM_EVERY_SORTIE 0x0210
#define IDM_LOGBOOK_PAGE 0x0220
// The note on an empty report, greyed: never chosen.
#define IDM_EMPTY_REASON 0x0230
#define IDM_FOLLOW_LOG 0x0240

// Notification codes of the controls, with their system values.
#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif
#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1
#endif
#ifndef CBN_DROPDOWN
#define CBN_DROPDOWN 7
#endif

// File chooser flags, with their system values.
#ifndef OFN_OVERWRITEPROMPT
#define OFN_OVERWRITEPROMPT 0x2
#endif
#ifndef OFN_HIDEREADONLY
#define OFN_HIDEREADONLY 0x4
#endif
#ifndef OFN_PATHMUSTEXIST
#define OFN_PATHMUSTEXIST 0x800
#endif
#ifndef OFN_FILEMUSTEXIST
#define OFN_FILEMUSTEXIST 0x1000
#endif
#ifndef OFN_LONGNAMES
#define OFN_LONGNAMES 0x200000
#endif

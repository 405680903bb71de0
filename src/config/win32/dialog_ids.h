// Numbers of the configuration and preview dialogs' resources and controls. Read by the
// resource compiler (config_dialog.rc) and by the dialog's code, hence macros.
#pragma once

#define IDD_CONFIG_DIALOG 101
#define IDD_PREVIEW_DIALOG 102
#define IDB_BANNER 105

#define IDC_ADD 3
#define IDC_REMOVE 4
#define IDC_REMOVE_ALL 5
#define IDC_PICTURE_LIST 1001
#define IDC_SPEED_SLIDER 1002
#define IDC_SIZE_SLIDER 1003
#define IDC_SHOW_IMAGES 1004
#define IDC_PREVIEW 1007
#define IDC_FILES_GROUP 1008
#define IDC_SPEED_LABEL 1009
#define IDC_SIZE_LABEL 1010
#define IDC_BANNER 1011
#define IDC_SCHEME 3232
#define IDC_SCHEME_LABEL 3434

// The picture list's popup menu.
#define IDM_ADD 343500
#define IDM_REMOVE 343600
#define IDM_REMOVE_ALL 343700

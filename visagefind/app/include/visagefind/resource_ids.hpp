#pragma once
// Resource and command identifiers of VisageFind.

#define IDM_ABOUTBOX 0x0010           // system-menu command of the About box
#define IDD_ABOUTBOX 100              // the About box
#define IDS_ABOUTBOX 101              // its system-menu item text
#define IDD_VISAGEFIND_DIALOG 102     // the main dialog
#define IDR_MAINFRAME 128             // the application icon group
#define IDC_OPEN 1000                 // the Open button
#define IDC_FRAME 1001                // the picture frame

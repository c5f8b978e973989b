// Resource and command IDs, in bands: the resources themselves 101-199; each dialog's controls
// in a band of a hundred from 1000 (the buttons that must be standard IDs excepted); each
// menu's commands in a band of a hundred from 40100, in the order of the menu bar, the context
// menu sharing the Edit band. An ID says where it belongs.
#pragma once

// Dialogs, menus, accelerators, icon.
#define IDD_NEWPASSPHRASE 101
#define IDD_PASSPHRASE 102
#define IDR_MAINMENU 103
#define IDI_HUSHPAD 104
#define IDD_ABOUT 105
#define IDR_ACCELERATORS 106
#define IDR_CONTEXTMENU 108
#define IDD_GOTO 109
#define IDD_UNLOCK 110

// Passphrase dialog controls, also of the lock's prompt (the buttons are 3 and 4 on purpose: no standard Cancel ID, so
// Escape does not close the dialogs).
#define IDC_PASSPHRASE1 1001
#define IDC_PASSPHRASE2 1002
#define IDC_PASSSTRENGTH 1003  // the strength line of the new-passphrase dialog
#define IDC_PASSPROMPT 1004    // what the entry dialogs ask for: a note to open or one locked
#define IDC_PASSOK 3
#define IDC_PASSCANCEL 4

// About box controls.
#define IDC_ABOUTOK 1
#define IDC_LINKSITE 1101
#define IDC_LINKISSUES 1102
#define IDC_ABOUTVERSION 1103  // "Hushpad <the build's version>"

// Go To dialog controls.
#define IDC_GOTOLINE 1201

// File menu.
#define IDM_NEW 40100
#define IDM_SAVE 40101
#define IDM_SAVEAS 40102
#define IDM_SAVEASREADONLY 40103
#define IDM_IMPORTTEXT 40104
#define IDM_EXPORTTEXT 40105
#define IDM_SETPASSPHRASE 40106
#define IDM_EXIT 40107
#define IDM_OPEN 40108

// Edit menu and context menu.
#define IDM_UNDO 40200
#define IDM_REDO 40201
#define IDM_CUT 40202
#define IDM_COPY 40203
#define IDM_PASTE 40204
#define IDM_DELETE 40205
#define IDM_FIND 40206
#define IDM_FINDNEXT 40207
#define IDM_REPLACE 40208
#define IDM_FINDPREVIOUS 40209
#define IDM_CHOOSEFONT 40210
#define IDM_GOTO 40211
#define IDM_TIMEDATE 40212
#define IDM_CLEARCLIPBOARD 40213
#define IDM_SELECTALL 40214

// View menu.
#define IDM_WORDWRAP 40300
#define IDM_STATUSBAR 40301
#define IDM_ZOOMIN 40302
#define IDM_ZOOMOUT 40303
#define IDM_ZOOMRESET 40304

// View menu: the idle lock's times and the capture setting.
#define IDM_LOCKOFF 40320
#define IDM_LOCK5 40321
#define IDM_LOCK15 40322
#define IDM_LOCK60 40323
#define IDM_CAPTUREHIDDEN 40324

// Help menu, and its language items (automatic: the Windows display language).
#define IDM_ABOUT 40400
#define IDM_LANGUAGEAUTO 40410
#define IDM_LANGUAGECHINESE 40411
#define IDM_LANGUAGEENGLISH 40412

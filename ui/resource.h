// Resource, control and command IDs. A command's id is what other programs send (a script, an
// accessibility tool or a keyboard remapper posts WM_COMMAND with it), so once given it keeps its
// number and its meaning for good, like a text or the carrier format: every command keeps the
// number of the release that brought it, and a new command takes a number that no release has
// used for anything. The numbers say nothing about where an item stands: never renumber them.
// The resources themselves are 101-199 and the dialogs' controls 1001 onwards (the buttons that
// must be standard IDs excepted); controls of different dialogs may share a number.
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

// Passphrase dialog controls, also of the lock's prompt (the buttons are 3 and 4 on purpose: no
// standard Cancel ID, so Escape does not close the dialogs).
#define IDC_PASSPHRASE1 1001
#define IDC_PASSPHRASE2 1002
#define IDC_PASSSTRENGTH 1005  // the strength line of the new-passphrase dialog
#define IDC_PASSPROMPT 1004    // what the entry dialogs ask for: a note to open or one locked
#define IDC_PASSOK 3
#define IDC_PASSCANCEL 4

// About box controls.
#define IDC_ABOUTOK 1
#define IDC_LINKSITE 1003
#define IDC_LINKISSUES 1004
#define IDC_ABOUTVERSION 1006  // "Hushpad <the build's version>"

// Go To dialog controls.
#define IDC_GOTOLINE 1010

// File menu. Open (Ctrl+O) came after the others.
#define IDM_NEW 57600
#define IDM_SAVE 57603
#define IDM_SAVEAS 57604
#define IDM_SAVEASREADONLY 40061
#define IDM_IMPORTTEXT 40037
#define IDM_EXPORTTEXT 40038
#define IDM_SETPASSPHRASE 40010
#define IDM_EXIT 40004
#define IDM_OPEN 40040

// Edit menu and context menu.
#define IDM_UNDO 57643
#define IDM_REDO 57644
#define IDM_CUT 57635
#define IDM_COPY 57634
#define IDM_PASTE 57637
#define IDM_DELETE 40033
#define IDM_FIND 57636
#define IDM_FINDNEXT 57640
#define IDM_REPLACE 40070
#define IDM_FINDPREVIOUS 40071
#define IDM_CHOOSEFONT 40059
#define IDM_GOTO 40090
#define IDM_TIMEDATE 40091
#define IDM_CLEARCLIPBOARD 40092
#define IDM_SELECTALL 57642

// View menu.
#define IDM_WORDWRAP 40080
#define IDM_STATUSBAR 40081
#define IDM_ZOOMIN 40082
#define IDM_ZOOMOUT 40083
#define IDM_ZOOMRESET 40084

// View menu: the idle lock's times and the capture setting.
#define IDM_LOCKOFF 40100
#define IDM_LOCK5 40101
#define IDM_LOCK15 40102
#define IDM_LOCK60 40103
#define IDM_CAPTUREHIDDEN 40104

// Help menu, and its language items (automatic: the Windows display language), which came
// after the others.
#define IDM_ABOUT 40007
#define IDM_LANGUAGEAUTO 40120
#define IDM_LANGUAGECHINESE 40121
#define IDM_LANGUAGEENGLISH 40122

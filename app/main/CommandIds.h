// Command ids of the main window's menus, toolbar and shortcuts. Another program may send them
// as WM_COMMAND, as a menu click would. Macros, not an enum: the resource compiler reads them too.
#pragma once

#define cmStart 40001
#define cmStartAll 40002
#define cmStartNow 40003
#define cmCancel 40004
#define cmStopAll 40005
#define cmRefresh 40006
#define cmExit 40007
#define cmEscKey 40008
#define cmPaste 40009
#define cmPasteExtract 40010
#define cmPaste2 40011
#define cmCopy 40012
#define cmCut 40013
#define cmDelete 40014
#define cmSelectAll 40015
#define cmSelectReverse 40016
#define cmProperty 40017
#define cmFileOpenFolder 40018
#define cmOpenFolder 40019
#define cmFileDelete 40020
#define cmFileRename 40021
#define cmFileMove 40022
#define cmFileCopy 40023
#define cmToggleToolbar 40024
#define cmToggleDropWindow 40025
#define cmToggleLogView 40026
#define cmToggleMainWindow 40027
#define cmUpdateNodeDesign 40028
#define cmDownloadManagerEnabled 40029
#define cmCookieImportFromIE 40030
#define cmSetupOptions 40031
#define cmShowParams 40032
#define cmShowMainForm 40033
#define cmAbout 40034

// Resources.
#define idAppIcon 1
#define idMainMenu 100
#define idAccelerators 101
#define idSystemCommands 102

// Child windows of the main window.
#define idToolbar 200
#define idStatusBar 201
#define idItemList 202
#define idLogPane 203

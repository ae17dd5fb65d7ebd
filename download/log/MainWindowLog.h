// The main window's log manager: its pane shows the focused item's log of state changes, HTTP
// requests and responses with their header lines, and destination moves.
#pragma once

class TLogManager;

constexpr unsigned kMainWindowMaxLogCount = 200;

// Gives the manager the main window's seven types (MainWindowLogTypes) and its MaxLogCount.
void ConfigureMainWindowLog(TLogManager& manager);

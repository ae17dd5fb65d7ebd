#include "download/log/MainWindowLog.h"

#include "download/log/LogManager.h"

void ConfigureMainWindowLog(TLogManager& manager) {
  manager.SetLogTypes(MainWindowLogTypes());
  manager.SetMaxLogCount(kMainWindowMaxLogCount);
}

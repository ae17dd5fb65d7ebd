// What the options need of the completeness-checker list: the loaded plug-ins by file name and
// their enabled switches, which the settings file keeps in the list section "CompleteChecker".
#pragma once
#include <cstddef>
#include <string>

class ICheckerSwitches {
public:
  virtual ~ICheckerSwitches() = default;
  virtual size_t CheckerCount() const = 0;
  virtual std::wstring CheckerFileName(size_t index) const = 0;  // the plug-in's file name, no folder
  virtual bool CheckerEnabled(size_t index) const = 0;
  virtual void SetCheckerEnabled(size_t index, bool enabled) = 0;
};

// The completeness-checker plug-ins of the program, in the order the "CompleteChecker\" folder
// listed them. The main window makes one at start-up, loads the folder, hands it to the options
// (which switch the plug-ins on and off from the settings file) and asks it about every finished
// download; deleting a file judged incomplete and retrying is the main window's business.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "download/checkers/CompleteChecker.h"
#include "settings/options/CheckerSwitches.h"

class TCompleteCheckerList : public ICheckerSwitches {
public:
  TCompleteCheckerList();
  ~TCompleteCheckerList() override;
  TCompleteCheckerList(const TCompleteCheckerList&) = delete;
  TCompleteCheckerList& operator=(const TCompleteCheckerList&) = delete;

  // Adds the plug-ins among the files of `folder` (not its subfolders) whose names contain
  // ".dll" in any case; libraries that are no plug-ins are left out. A missing folder adds
  // nothing. The new plug-ins start disabled.
  void LoadFolder(const std::wstring& folder);

  size_t Count() const { return items_.size(); }
  TCompleteChecker& Item(size_t index) const { return *items_[index]; }

  // The first plug-in whose file name is `name`, ignoring case; null when none.
  TCompleteChecker* FindByFileName(const std::wstring& name) const;
  // The first enabled plug-in, in list order, that supports the file; null when none.
  TCompleteChecker* FindFor(const std::wstring& path) const;
  // The judgement of a finished download. True when a plug-in took the file and answered:
  // `complete` is its answer. False when no enabled plug-in supports the file or the one that
  // does faulted: `complete` is then true, nothing holds the file back.
  bool CheckFile(const std::wstring& path, bool& complete) const;

  // The switches the settings file keeps, one per plug-in.
  size_t CheckerCount() const override { return Count(); }
  std::wstring CheckerFileName(size_t index) const override { return Item(index).FileName(); }
  bool CheckerEnabled(size_t index) const override { return Item(index).Enabled(); }
  void SetCheckerEnabled(size_t index, bool enabled) override { Item(index).SetEnabled(enabled); }

private:
  std::vector<std::unique_ptr<TCompleteChecker>> items_;
};

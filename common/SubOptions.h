// Index-addressed options over a settings tree owned by someone else (the referer rules work on
// sections of the program options' tree this way). Indexes a derived class does not know are
// refused with EOptions: "invalid index" when read, "No implements index" when written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/IniTree.h"
#include "common/Persistent.h"

class TSubOptions : public TPersistent {
public:
  explicit TSubOptions(TIniTree& tree) : tree_(tree) {}

  std::wstring ClassName() const override { return L"TSubOptions"; }
  void Assign(const TPersistent& source) override {}

  virtual bool GetBoolean(int index);
  virtual double GetFloat(int index);
  virtual int32_t GetInteger(int index);
  virtual std::wstring GetString(int index);
  virtual std::vector<std::wstring> GetStrings(int index);
  virtual void SetBoolean(int index, bool value);
  virtual void SetFloat(int index, double value);
  virtual void SetInteger(int index, int32_t value);
  virtual void SetString(int index, const std::wstring& value);
  virtual void SetStrings(int index, const std::vector<std::wstring>& value);

  TIniTree& Tree() const { return tree_; }

private:
  [[noreturn]] void RaiseGet(const wchar_t* accessor, int index) const;
  [[noreturn]] void RaiseSet(const wchar_t* accessor, int index) const;

  TIniTree& tree_;
};

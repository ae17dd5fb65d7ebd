// Options addressed by integer index over a settings tree. TOptions owns its tree; a derived
// class maps the indexes it knows onto sections and keys and passes every other index to the
// base, which refuses it with EOptions. TSubOptions (SubOptions.h) works the same way on a tree
// it does not own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/IniTree.h"
#include "common/Persistent.h"

class TOptions : public TPersistent {
public:
  TOptions();
  ~TOptions() override;

  std::wstring ClassName() const override { return L"TOptions"; }
  // Copies the tree of another TOptions; anything else raises "Source must be TOption.".
  void Assign(const TPersistent& source) override;

  virtual bool GetBoolean(int index);
  virtual double GetDateTime(int index);
  virtual double GetFloat(int index);
  virtual int32_t GetInteger(int index);
  virtual int64_t GetInt64(int index);
  virtual std::wstring GetString(int index);
  virtual std::vector<std::wstring> GetStrings(int index);
  // A derived class selects the section of the index's range here, first thing in every accessor.
  virtual void SelectByIndex(int index) {}
  virtual void SetBoolean(int index, bool value);
  virtual void SetDateTime(int index, double value);
  virtual void SetFloat(int index, double value);
  virtual void SetInteger(int index, int32_t value);
  virtual void SetInt64(int index, int64_t value);
  virtual void SetString(int index, const std::wstring& value);
  virtual void SetStrings(int index, const std::vector<std::wstring>& value);

  // Loads when the path names an existing file; otherwise the tree keeps what it holds.
  virtual void LoadFromFile(const std::wstring& path);
  // Creates the folder if needed, then writes; a read-only file is left untouched, silently.
  virtual void SaveToFile(const std::wstring& path);

  TIniTree& Tree() { return *tree_; }
  const TIniTree& Tree() const { return *tree_; }

protected:
  [[noreturn]] void RaiseInvalidIndex(const wchar_t* accessor, int index) const;

private:
  std::unique_ptr<TIniTree> tree_;
};

// "TClass.Accessor:" CR LF index CR LF detail — the message of an index no class implements.
std::wstring InvalidIndexText(const std::wstring& className, const wchar_t* accessor, int index,
                              const wchar_t* detail);

// The common base of objects that can copy their state from another of their kind.
#pragma once
#include <string>

class TPersistent {
public:
  virtual ~TPersistent() = default;
  virtual std::wstring ClassName() const = 0;
  virtual void Assign(const TPersistent& source) = 0;
};

// Carries N values for several objects edited together (the multi-item property sheet): it
// remembers per value whether the objects disagree (mixed) and whether the user changed it,
// and writes only what changed back to every object.
#pragma once
#include <algorithm>
#include <vector>

#include "common/Exceptions.h"
#include "common/Variant.h"

template <class TObject>
class TValuesCarrier {
public:
  explicit TValuesCarrier(size_t valueCount)
      : values_(valueCount), loaded_(valueCount), changed_(valueCount), mixed_(valueCount) {}
  virtual ~TValuesCarrier() = default;

  void AddObject(TObject* object) { objects_.push_back(object); }
  size_t ObjectCount() const { return objects_.size(); }

  // Reads every object's values; values the objects disagree on become mixed.
  void Load() {
    ready_ = false;
    std::fill(loaded_.begin(), loaded_.end(), false);
    std::fill(mixed_.begin(), mixed_.end(), false);
    loading_ = true;
    for (TObject* object : objects_) ReadProps(*object);
    loading_ = false;
    std::fill(changed_.begin(), changed_.end(), false);
    ready_ = true;
  }
  // Writes the changed values to every object.
  void Apply() {
    for (TObject* object : objects_) WriteProps(*object);
  }

  void SetValue(size_t index, const TVariant& value) {
    if (loading_ && loaded_[index]) {
      if (values_[index] != value) mixed_[index] = true;
      return;
    }
    values_[index] = value;
    loaded_[index] = true;
    if (!loading_) changed_[index] = true;
  }
  const TVariant& Value(size_t index) const { return values_[index]; }
  bool Changed(size_t index) const { return changed_[index]; }
  bool Uniform(size_t index) const { return !mixed_[index]; }

protected:
  virtual void ReadProps(TObject& object) = 0;
  virtual void WriteProps(TObject& object) = 0;
  // WriteProps before Load has read the objects would write values nobody saw.
  void RequireReady() const {
    if (!ready_) throw Exception(L"初期化されていません");
  }

private:
  std::vector<TObject*> objects_;
  std::vector<TVariant> values_;
  std::vector<bool> loaded_, changed_, mixed_;
  bool loading_ = false;
  bool ready_ = false;
};

#include "app/instance/SecondStart.h"

#include <windows.h>

#include "app/instance/AppInstances.h"
#include "app/intake/MakeRequestDownloadItem.h"

namespace {

// Held from writing the text until the running window has read it.
class THandOverLock {
public:
  THandOverLock() : mutex_(CreateMutexW(nullptr, FALSE, L"hQuarrow.handover")) {
    // A holder that died leaves the mutex abandoned; the block is ours then all the same.
    if (mutex_) owned_ = WaitForSingleObject(mutex_.Get(), 30000) != WAIT_TIMEOUT;
  }
  ~THandOverLock() {
    if (owned_) ReleaseMutex(mutex_.Get());
  }
  THandOverLock(const THandOverLock&) = delete;
  THandOverLock& operator=(const THandOverLock&) = delete;

private:
  UniqueHandle mutex_;
  bool owned_ = false;
};

}  // namespace

void HandOverToRunningInstance(const std::vector<std::wstring>& arguments) {
  if (arguments.empty()) return;
  THandOverLock lock;
  TAppInstances instances(L"hQuarrow.appinst", 1);
  if (instances.Existed()) instances.SendText(BuildRequestText(arguments));
}

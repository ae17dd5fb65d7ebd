// The one place where Win32 handles get their owners. Every handle goes straight into one of
// these at the call that makes it:
//
//   UniqueFile file(CreateFileW(...));
//   if (!file) return -1;
//
// An owner closes what it holds when it goes out of scope, moves but never copies, and tells
// with operator bool whether it holds anything (each kind knows its own "nothing": null, or
// INVALID_HANDLE_VALUE for files and finds, INVALID_SOCKET for sockets).
#pragma once
// Winsock's header must come before windows.h, or windows.h drags in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>

#include <unknwn.h>

#include <utility>

template <class Traits>
class TUniqueHandle {
public:
  using Type = typename Traits::Type;

  TUniqueHandle() = default;
  explicit TUniqueHandle(Type handle) : handle_(handle) {}
  ~TUniqueHandle() { Reset(); }
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  TUniqueHandle(TUniqueHandle&& other) noexcept : handle_(other.Release()) {}
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  explicit operator bool() const { return handle_ != Traits::Invalid(); }
  Type Get() const { return handle_; }
  // Gives up ownership without closing.
  Type Release() {
    Type handle = handle_;
    handle_ = Traits::Invalid();
    return handle;
  }
  // Closes what is held, then holds `handle`.
  void Reset(Type handle = Traits::Invalid()) {
    if (handle_ != Traits::Invalid()) Traits::Close(handle_);
    handle_ = handle;
  }

private:
  Type handle_ = Traits::Invalid();
};

namespace handle_traits {

// Kernel objects whose "nothing" is null: threads, events, mutexes, file mappings.
struct Kernel {
  using Type = HANDLE;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::CloseHandle(h); }
};
// CreateFileW's "nothing" is INVALID_HANDLE_VALUE.
struct File {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::CloseHandle(h); }
};
struct Find {
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { ::FindClose(h); }
};
struct RegistryKey {
  using Type = HKEY;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::RegCloseKey(h); }
};
struct Module {
  using Type = HMODULE;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::FreeLibrary(h); }
};
struct Socket {
  using Type = SOCKET;
  static Type Invalid() { return INVALID_SOCKET; }
  static void Close(Type h) { ::closesocket(h); }
};
// GetAddrInfoW's list of addresses.
struct AddressList {
  using Type = ADDRINFOW*;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::FreeAddrInfoW(h); }
};
// A certificate and a certificate chain of the system's certificate engine (crypt32).
struct Certificate {
  using Type = PCCERT_CONTEXT;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::CertFreeCertificateContext(h); }
};
struct CertificateChain {
  using Type = PCCERT_CHAIN_CONTEXT;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::CertFreeCertificateChain(h); }
};
struct GdiObject {
  using Type = HGDIOBJ;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::DeleteObject(h); }
};
struct Icon {
  using Type = HICON;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::DestroyIcon(h); }
};
struct MapView {
  using Type = LPVOID;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::UnmapViewOfFile(h); }
};
struct Window {
  using Type = HWND;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::DestroyWindow(h); }
};
// A menu not (yet) attached to a window or a parent menu; once attached, its owner frees it.
struct Menu {
  using Type = HMENU;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::DestroyMenu(h); }
};
// A device context made with CreateCompatibleDC (not one got from GetDC, which is released).
struct MemoryDC {
  using Type = HDC;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::DeleteDC(h); }
};
// Memory the system allocated for the caller, as FormatMessageW's ALLOCATE_BUFFER does.
struct LocalMemory {
  using Type = HLOCAL;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { ::LocalFree(h); }
};

}  // namespace handle_traits

using UniqueHandle = TUniqueHandle<handle_traits::Kernel>;
using UniqueFile = TUniqueHandle<handle_traits::File>;
using UniqueFind = TUniqueHandle<handle_traits::Find>;
using UniqueKey = TUniqueHandle<handle_traits::RegistryKey>;
using UniqueModule = TUniqueHandle<handle_traits::Module>;
using UniqueSocket = TUniqueHandle<handle_traits::Socket>;
using UniqueAddressList = TUniqueHandle<handle_traits::AddressList>;
using UniqueCertificate = TUniqueHandle<handle_traits::Certificate>;
using UniqueCertificateChain = TUniqueHandle<handle_traits::CertificateChain>;
using UniqueGdiObject = TUniqueHandle<handle_traits::GdiObject>;
using UniqueIcon = TUniqueHandle<handle_traits::Icon>;
using UniqueMapView = TUniqueHandle<handle_traits::MapView>;
using UniqueWindow = TUniqueHandle<handle_traits::Window>;
using UniqueMenu = TUniqueHandle<handle_traits::Menu>;
using UniqueMemoryDC = TUniqueHandle<handle_traits::MemoryDC>;
using UniqueLocalMemory = TUniqueHandle<handle_traits::LocalMemory>;

// A COM interface pointer that holds one reference. Put a fresh pointer in with Put():
//   ComPtr<IStream> stream; CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
template <class T>
class ComPtr {
public:
  ComPtr() = default;
  // Takes over a reference the caller already owns (no AddRef).
  explicit ComPtr(T* owned) : p_(owned) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr& operator=(const ComPtr& other) {
    if (this != &other) {
      if (other.p_) other.p_->AddRef();
      Reset(other.p_);
    }
    return *this;
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.p_, nullptr));
    return *this;
  }

  explicit operator bool() const { return p_ != nullptr; }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  // Releases what is held and returns the slot for an out-parameter.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset(T* owned = nullptr) {
    if (p_) p_->Release();
    p_ = owned;
  }

private:
  T* p_ = nullptr;
};

// COM plumbing for the WebView2 binding, written by hand (mingw-w64 has no
// WRL): a string the runtime allocated, and the handler objects the runtime
// calls back, made from a lambda (the reference-holding pointer is
// win32/com.hpp's).
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "windows/win32/com.hpp"
#include "windows/win32/wide.hpp"

namespace pocorin::windows::webview2 {

using win32::ComPtr;

// QueryInterface for the interface `T` names, into a ComPtr.
template <class T, class From>
ComPtr<T> as(const ComPtr<From>& from) {
  ComPtr<T> to;
  if (from) from->QueryInterface(T::iid, reinterpret_cast<void**>(to.put()));
  return to;
}

// A string a get_ method returned (UTF-16, CoTaskMemAlloc'ed), as UTF-8.
inline std::string takeString(LPWSTR text) {
  if (!text) return {};
  std::string result = win32::narrow(text);
  CoTaskMemFree(text);
  return result;
}

// A copy of `text` the runtime may free with CoTaskMemFree.
inline LPWSTR giveString(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy) std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

// Reference counting and QueryInterface for an object that implements
// `Interface` (and, through it, its bases `Also...`).
template <class Interface, class... Also>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == Interface::iid || ((iid == Also::iid) || ...)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

namespace detail {
template <class Interface, class Invoke = decltype(&Interface::Invoke)>
class Handler;

template <class Interface, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public ComObject<Interface> {
 public:
  explicit Handler(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}
  // Called by the runtime: nothing may be thrown back into it. The handler
  // keeps itself alive while it runs, since its body may end the
  // subscription that holds it.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    ComPtr<Interface> self(this);
    try {
      return body_(args...);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  std::function<HRESULT(Args...)> body_;
};
}  // namespace detail

// A handler object for the event or completion interface `Interface` whose
// Invoke runs `body`.
template <class Interface, class Body>
ComPtr<Interface> makeHandler(Body body) {
  return ComPtr<Interface>::adopt(new detail::Handler<Interface>(std::move(body)));
}

}  // namespace pocorin::windows::webview2

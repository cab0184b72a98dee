// COM plumbing for the WebView2 binding, written by hand (mingw-w64 has no
// WRL): a reference-holding pointer, a string the runtime allocated, and the
// handler objects the runtime calls back, made from a lambda.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "windows/win32/wide.hpp"

namespace pocorin::windows::webview2 {

// Holds one reference to a COM object and releases it when it goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a new reference to `object`.
  explicit ComPtr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Adopts a reference the caller already owns (an object it just made).
  static ComPtr adopt(T* object) {
    ComPtr pointer;
    pointer.object_ = object;
    return pointer;
  }

  void reset() {
    if (object_) std::exchange(object_, nullptr)->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For an out parameter: releases what is held and hands out the slot.
  T** put() {
    reset();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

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

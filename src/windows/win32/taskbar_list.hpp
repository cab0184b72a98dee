// ITaskbarList, the shell's object that adds and deletes taskbar buttons,
// declared from its documented interface: IUnknown's three methods, then
// HrInit, AddTab, DeleteTab, ActivateTab and SetActiveAlt, in this order
// (Windows documentation, "ITaskbarList interface (shobjidl_core.h)").
#pragma once

#include "win32.hpp"

namespace win32 {

struct TaskbarList : IUnknown {
  // Must be called before any other of its methods.
  virtual HRESULT STDMETHODCALLTYPE HrInit() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddTab(HWND hwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteTab(HWND hwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE ActivateTab(HWND hwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND hwnd) = 0;

 protected:
  ~TaskbarList() = default;
};

// CLSID_TaskbarList {56FDF344-FD6D-11d0-958A-006097C9A090}
inline constexpr CLSID kClsidTaskbarList{0x56FDF344, 0xFD6D, 0x11d0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
// IID_ITaskbarList {56FDF342-FD6D-11d0-958A-006097C9A090}
inline constexpr IID kIidTaskbarList{0x56FDF342, 0xFD6D, 0x11d0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};

}  // namespace win32

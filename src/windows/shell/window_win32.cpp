// The Win32 backend's window helpers; see window_win32.hpp.
#include "window_win32.hpp"

#include <dwmapi.h>

namespace shell::win32 {
namespace {

// DWM attributes newer than the mingw-w64 headers.
constexpr DWORD kDwmWindowCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kDwmBorderColor = 34;             // DWMWA_BORDER_COLOR
constexpr DWORD kDwmSystemBackdropType = 38;      // DWMWA_SYSTEMBACKDROP_TYPE
constexpr int kCornerDoNotRound = 1;              // DWMWCP_DONOTROUND
constexpr DWORD kColorNone = 0xFFFFFFFE;          // DWMWA_COLOR_NONE
constexpr int kBackdropNone = 1;                  // DWMSBT_NONE

// A function of a system DLL that older Windows versions may lack.
template <typename F>
F systemFunction(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  if (!handle) handle = LoadLibraryW(module);
  if (!handle) return nullptr;
  // Through void(*)(), which converts to and from any function pointer.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

}  // namespace

UINT dpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = systemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow) {
    if (UINT dpi = getDpiForWindow(hwnd)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

namespace {

DWORD windowsBuild() {
  struct VersionInfo {
    ULONG size, major, minor, build, platform;
    WCHAR servicePack[128];
  };
  using RtlGetVersionFn = LONG(WINAPI*)(VersionInfo*);
  auto rtlGetVersion = systemFunction<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  VersionInfo info{};
  info.size = sizeof info;
  return rtlGetVersion && rtlGetVersion(&info) == 0 ? info.build : 0;
}

}  // namespace

// A frameless window: no rounded corners and no border (Windows 11's DWM
// draws both around every top-level window unless told not to; the
// DWMWA_WINDOW_CORNER_PREFERENCE and DWMWA_BORDER_COLOR attributes). Its
// frame is in the client area (WM_NCCALCSIZE) and no DWM frame is extended
// into it, so no shadow is drawn either.
//
// A translucent window keeps its redirection surface and has DWM blend it by
// its alpha: blur-behind enabled over a region that lies outside it (the
// pixel above and left of its corner), which blurs nothing. This is the
// recipe of shipping transparent web-view hosts (tao's window.rs, which
// skips it for a window without a redirection surface, where it has no
// effect). Where the page draws nothing, the web view's background has
// alpha 0 and the desktop shows through. Before Windows 11 22H2, which has
// no backdrop types, the window also gets a blur-behind accent; from 22H2
// on its system backdrop is none.
void applyDecorations(HWND hwnd, const Options& options) {
  if (options.frameless) {
    DwmSetWindowAttribute(hwnd, kDwmWindowCornerPreference, &kCornerDoNotRound, sizeof kCornerDoNotRound);
    DwmSetWindowAttribute(hwnd, kDwmBorderColor, &kColorNone, sizeof kColorNone);
  }
  if (!options.translucentWindow) return;
  if (HRGN nothing = CreateRectRgn(0, 0, -1, -1)) {  // normalised to (-1, -1)-(0, 0)
    DWM_BLURBEHIND blur{};
    blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
    blur.fEnable = TRUE;
    blur.hRgnBlur = nothing;
    DwmEnableBlurBehindWindow(hwnd, &blur);
    DeleteObject(nothing);  // DWM keeps a copy
  }
  if (windowsBuild() >= 22621) {
    DwmSetWindowAttribute(hwnd, kDwmSystemBackdropType, &kBackdropNone, sizeof kBackdropNone);
    return;
  }
  struct AccentPolicy {
    int state, flags, gradientColor, animationId;
  };
  struct CompositionData {
    int attribute;
    void* data;
    SIZE_T size;
  };
  using SetCompositionFn = BOOL(WINAPI*)(HWND, CompositionData*);
  auto setComposition = systemFunction<SetCompositionFn>(L"user32.dll", "SetWindowCompositionAttribute");
  if (!setComposition) return;
  AccentPolicy accent{3 /* ACCENT_ENABLE_BLURBEHIND */, 0, 0, 0};
  CompositionData data{19 /* WCA_ACCENT_POLICY */, &accent, sizeof accent};
  setComposition(hwnd, &data);
}

RECT workAreaOf(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

LRESULT hitTestFor(Edge edge) {
  switch (edge) {
    case Edge::North: return HTTOP;
    case Edge::South: return HTBOTTOM;
    case Edge::East: return HTRIGHT;
    case Edge::West: return HTLEFT;
    case Edge::NorthWest: return HTTOPLEFT;
    case Edge::NorthEast: return HTTOPRIGHT;
    case Edge::SouthWest: return HTBOTTOMLEFT;
    case Edge::SouthEast: return HTBOTTOMRIGHT;
  }
  return HTNOWHERE;
}

}  // namespace shell::win32

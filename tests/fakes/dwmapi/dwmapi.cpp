// A stand-in for the Desktop Window Manager's API (dwmapi.dll) in the Wine
// tests, never shipped. Wine's own dwmapi does nothing visible, so a window
// whose transparency is set up wrongly looks the same under Wine as one set
// up right. This DLL, put beside a copy of pocorin.exe and loaded in place
// of Wine's (WINEDLLOVERRIDES=dwmapi=n), records every DWM call the program
// makes, with what the window looked like at that moment, one line each, to
// the file POCORIN_FAKE_DWM_LOG names:
//   blurbehind enable=1 region=none|part|whole redirection=1 layered=0 top=1
//   extendframe 0 0 0 0 redirection=1 layered=0 top=1
//   attribute 33 1 redirection=1 layered=0 top=1
// tests/system/wine/run judges the transparency from these lines against what real
// machines show (the rules and their sources stand beside its checks).
// It exports only what pocorin.exe imports from dwmapi (and the one call an
// earlier recipe made); every call succeeds.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Laid out as the documented DWM_BLURBEHIND and MARGINS.
struct BlurBehind {
  DWORD flags;
  BOOL enable;
  HRGN region;
  BOOL transitionOnMaximized;
};
struct Margins {
  int left, right, top, bottom;
};
constexpr DWORD kBlurEnable = 0x1;  // DWM_BB_ENABLE
constexpr DWORD kBlurRegion = 0x2;  // DWM_BB_BLURREGION
// WS_EX_NOREDIRECTIONBITMAP, newer than some headers.
constexpr LONG kNoRedirectionBitmap = 0x00200000L;

void log(const std::string& line) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  wchar_t path[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"POCORIN_FAKE_DWM_LOG", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  if (std::FILE* file = _wfopen(path, L"ab")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// What DWM composes from: the window's own surface (unless it has none) and
// whether it is a top-level window (DWM blends only those by their alpha).
std::string windowState(HWND hwnd) {
  LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
  bool topLevel = GetAncestor(hwnd, GA_ROOT) == hwnd;
  return " redirection=" + std::to_string((exStyle & kNoRedirectionBitmap) == 0) +
         " layered=" + std::to_string((exStyle & WS_EX_LAYERED) != 0) + " top=" + std::to_string(topLevel);
}

// How much of the client area the blur covers: "whole" (no region), "none"
// (a region that is empty or lies outside it) or "part".
std::string regionKind(HWND hwnd, const BlurBehind& blur) {
  if (!(blur.flags & kBlurRegion) || !blur.region) return "whole";
  RECT client{};
  RECT box{};
  RECT common{};
  GetClientRect(hwnd, &client);
  if (GetRgnBox(blur.region, &box) == NULLREGION || !IntersectRect(&common, &box, &client)) return "none";
  return "part";
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI DwmEnableBlurBehindWindow(HWND hwnd, const BlurBehind* blur) {
  if (!blur) return E_INVALIDARG;
  log("blurbehind enable=" + std::to_string((blur->flags & kBlurEnable) && blur->enable) +
      " region=" + regionKind(hwnd, *blur) + windowState(hwnd));
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DwmExtendFrameIntoClientArea(HWND hwnd, const Margins* margins) {
  if (!margins) return E_INVALIDARG;
  log("extendframe " + std::to_string(margins->left) + " " + std::to_string(margins->right) + " " +
      std::to_string(margins->top) + " " + std::to_string(margins->bottom) + windowState(hwnd));
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND hwnd, DWORD attribute, const void* value,
                                                           DWORD size) {
  if (!value) return E_INVALIDARG;
  long number = size >= sizeof(DWORD) ? static_cast<long>(*static_cast<const DWORD*>(value)) : -1;
  log("attribute " + std::to_string(attribute) + " " + std::to_string(number) + windowState(hwnd));
  return S_OK;
}

}  // extern "C"

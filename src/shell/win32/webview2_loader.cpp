/*
 * Finds a WebView2 runtime on this machine and calls the environment entry point in its DLL
 * directly. discoverRuntime takes the folder from the environment variable or, when none is given,
 * compares the registry entries and keeps the newest version that passes the minimum. The
 * resulting RuntimeLocation is what startEnvironment loads. Nothing is cached between calls, so
 * each discovery reads the current environment, registry and disk.
 */
#include "webview2_loader.hpp"

#include <shlobj.h>

#include <cstdio>

#include "../../win32/wide.hpp"
#include "webview2_runtime.hpp"

namespace webview2 {
namespace {

using ::win32::narrow;

constexpr wchar_t kOverrideVariable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr wchar_t kClientKey[] = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kDllBelowFolder[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// `view` selects the 32-bit or 64-bit registry view when the key is opened. A missing key, a value
// that is not REG_SZ and one too long for the buffer all come back as nullopt.
std::optional<std::wstring> readString(HKEY root, REGSAM view, const wchar_t* key, const wchar_t* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return std::nullopt;
  wchar_t value[MAX_PATH * 2] = {};
  // The size is in bytes and leaves out the last element, which stays zero from the initializer
  // and so ends the text.
  DWORD size = sizeof value - sizeof(wchar_t);
  LSTATUS status = RegGetValueW(opened, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(value);
}

bool fileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file version of `path` ("a.b.c.d"); empty when it has none.
std::string fileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // `info` points into `data`, so the buffer must outlive every read of it.
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || length < sizeof *info) {
    return {};
  }
  // Each DWORD packs two 16-bit parts: 0x00780000 and 0x08A2005B give "120.0.2210.91".
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

std::optional<std::wstring> overrideFolder() {
  wchar_t value[MAX_PATH * 2] = {};
  DWORD length = GetEnvironmentVariableW(kOverrideVariable, value, MAX_PATH * 2);
  // On success the length excludes the terminator; for a buffer that is too small it is the size
  // needed, so 520 or more means `value` holds no usable text.
  if (length == 0 || length >= MAX_PATH * 2) return std::nullopt;
  return std::wstring(value, length);
}

// A version that does not parse has no comparison result and counts as not usable.
bool usable(const std::string& version) {
  auto enough = compareVersions(version, kMinimumVersion);
  return enough && *enough >= 0;
}

}  // namespace

Discovery discoverRuntime() {
  Discovery found;
  if (auto folder = overrideFolder()) {
    std::wstring dll = *folder + kDllBelowFolder;
    // A folder that was named but lacks the DLL ends the search with nothing found; the registry
    // is not consulted.
    if (!fileExists(dll)) return found;
    RuntimeLocation runtime{dll, kRuntimeFixedFolder, fileVersion(dll)};
    // Recorded even when too old, so that assess can tell an outdated runtime from a missing one.
    found.versions.push_back(runtime.version);
    if (usable(runtime.version)) found.runtime = runtime;
    return found;
  }
  struct View {
    HKEY root;
    REGSAM flags;
  };
  for (View view : {View{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, View{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
                    View{HKEY_CURRENT_USER, 0}}) {
    auto version = readString(view.root, view.flags, kClientKey, L"pv");
    if (!version) continue;
    std::string text = narrow(*version);
    found.versions.push_back(text);
    auto folder = readString(view.root, view.flags, kClientStateKey, L"EBWebView");
    if (!folder || folder->empty() || !usable(text)) continue;
    // Only a strictly newer version replaces the current choice, so on a tie the earlier view
    // wins. Both texts have passed usable and therefore parse.
    if (found.runtime && compareVersions(text, found.runtime->version).value_or(0) <= 0) continue;
    found.runtime = RuntimeLocation{*folder + kDllBelowFolder, kRuntimeInstalled, text};
  }
  return found;
}

std::wstring userDataFolder() {
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return {};
  std::wstring exe(MAX_PATH, L'\0');
  DWORD length = 0;
  // A truncated path is reported as the full buffer size, so the buffer doubles (260, 520, ...)
  // until the length is smaller. A failure returns 0 and also ends the loop.
  while ((length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()))) == exe.size()) {
    exe.resize(exe.size() * 2);
  }
  exe.resize(length);
  std::wstring name = exe.substr(exe.find_last_of(L"\\/") + 1);  // npos + 1 == 0: the whole text
  return std::wstring(appData) + L"\\" + name;
}

std::string failure(const char* what, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " (" + code + ")";
}

Error startEnvironment(const RuntimeLocation& runtime, const std::wstring& userData, IUnknown* options,
                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Its own folder first for the DLLs it needs itself.
  HMODULE module = LoadLibraryExW(runtime.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // GetLastError has to be read before another API call can overwrite it.
  if (!module) return failure("failed to load the WebView2 runtime", HRESULT_FROM_WIN32(GetLastError()));
  auto create = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, kEntryPointName)));
  if (!create) return "the WebView2 runtime has no environment entry point";
  HRESULT result = create(true, runtime.runtimeType, userData.c_str(), options, handler);
  if (FAILED(result)) return failure("failed to create the WebView2 environment", result);
  return std::nullopt;
}

}  // namespace webview2

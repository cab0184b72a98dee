#include "webview2_loader.hpp"

#include <shlobj.h>

#include <cstring>
#include <vector>

#include "windows/win32/com.hpp"
#include "windows/win32/wide.hpp"
#include "webview2_com.hpp"

namespace pocorin::windows::webview2 {

namespace {

using win32::narrow;
using win32::widen;

HKEY rootOf(Hive hive) { return hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

REGSAM flagsOf(RegistryView view) {
  switch (view) {
    case RegistryView::Bits32:
      return KEY_WOW64_32KEY;
    case RegistryView::Bits64:
      return KEY_WOW64_64KEY;
    case RegistryView::Default:
      break;
  }
  return 0;
}

// A string value, or a DWORD as its decimal text (a ReleaseChannelPreference
// policy value may be written as either).
std::optional<std::string> readRegistry(Hive hive, RegistryView view, const std::string& key, const std::string& name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(rootOf(hive), widen(key).c_str(), 0, KEY_QUERY_VALUE | flagsOf(view), &opened) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring wideName = widen(name);
  std::optional<std::string> result;
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(opened, nullptr, wideName.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_DWORD, &type, nullptr, &size) ==
      ERROR_SUCCESS) {
    std::vector<wchar_t> value(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(opened, nullptr, wideName.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_DWORD, &type, value.data(),
                     &size) == ERROR_SUCCESS) {
      if (type == REG_DWORD) {
        DWORD number = 0;
        std::memcpy(&number, value.data(), sizeof number);
        result = std::to_string(number);
      } else {
        result = narrow(value.data());
      }
    }
  }
  RegCloseKey(opened);
  return result;
}

std::optional<std::string> readEnvironment(const std::string& name) {
  std::wstring wideName = widen(name);
  DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;  // unset (or empty)
  std::wstring value(needed, L'\0');
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  return narrow(value);
}

bool fileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file version of `path` ("a.b.c.d"); empty when it has none.
std::string fileVersion(const std::string& path) {
  std::wstring widePath = widen(path);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(widePath.c_str(), 0, size, data.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || length < sizeof *info) {
    return {};
  }
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

std::wstring exeFileName() {
  std::wstring exe(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()))) == exe.size()) {
    exe.resize(exe.size() * 2);
  }
  exe.resize(length);
  return exe.substr(exe.find_last_of(L"\\/") + 1);  // npos + 1 == 0: the whole text
}

System thisSystem() {
  System system;
  system.exeName = narrow(exeFileName());
  system.environment = readEnvironment;
  system.registry = readRegistry;
  system.fileExists = fileExists;
  system.fileVersion = fileVersion;
  return system;
}

}  // namespace

Discovery discoverRuntime() { return discoverRuntime(thisSystem()); }

std::wstring userDataFolder() {
  wchar_t appData[MAX_PATH] = {};
  std::string folder;
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) folder = narrow(appData);
  return widen(userDataFolder(thisSystem(), folder));
}

std::wstring browserArguments() {
  return widen(mergeBrowserArguments(readSetting(thisSystem(), Setting::AdditionalBrowserArguments).value_or("")));
}

std::string failure(const char* what, HRESULT result) {
  return std::string(what) + " (" + win32::hresultText(result) + ")";
}

core::Error startEnvironment(const RuntimeLocation& runtime, const std::wstring& userData, IUnknown* options,
                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using Completed = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
  // Its own folder first for the DLLs it needs itself.
  HMODULE module = LoadLibraryExW(widen(runtime.dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return failure("failed to load the WebView2 runtime", HRESULT_FROM_WIN32(GetLastError()));
  auto create = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, kEntryPointName)));
  if (!create) return "the WebView2 runtime has no environment entry point";
  int type = static_cast<int>(runtime.type);
  // The second try reports to `handler` itself.
  auto secondTry = [create, type, userData, kept = ComPtr<IUnknown>(options), done = ComPtr<Completed>(handler)] {
    return create(true, type, userData.c_str(), kept.get(), done.get());
  };
  auto firstDone = makeHandler<Completed>(
      [secondTry, done = ComPtr<Completed>(handler)](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        if (SUCCEEDED(result) && environment) return done->Invoke(result, environment);
        HRESULT again = secondTry();
        if (FAILED(again)) done->Invoke(again, nullptr);
        return S_OK;
      });
  HRESULT result = create(true, type, userData.c_str(), options, firstDone.get());
  if (FAILED(result)) result = secondTry();
  if (FAILED(result)) return failure("failed to create the WebView2 environment", result);
  return std::nullopt;
}

}  // namespace pocorin::windows::webview2

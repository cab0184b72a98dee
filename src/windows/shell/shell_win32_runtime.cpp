// The WebView2 runtime check on Windows: the runtimes found, the message
// boxes and the installer steps behind webview2::ensureRuntime.
#include <windows.h>
#include <urlmon.h>

#include "shell_win32.hpp"
#include "windows/webview2/webview2_loader.hpp"
#include "windows/win32/wide.hpp"

namespace shell::win32 {
namespace {

using ::win32::narrow;
using ::win32::widen;

constexpr wchar_t kBootstrapperUrl[] = L"https://go.microsoft.com/fwlink/p/?LinkId=2124703";

webview2::Ui messageBoxes() {
  return {
      [](std::string_view text) {
        return MessageBoxW(nullptr, widen(text).c_str(), widen(webview2::kPromptCaption).c_str(), MB_OKCANCEL) == IDOK;
      },
      [](std::string_view text) {
        MessageBoxW(nullptr, widen(text).c_str(), widen(webview2::kErrorCaption).c_str(), MB_OK | MB_ICONERROR);
      },
  };
}

std::string systemError(const char* what, DWORD code) { return std::string(what) + " (error " + std::to_string(code) + ")"; }

webview2::InstallerSteps installerSteps() {
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::string folder = narrow(std::wstring_view(temp, length));
  webview2::InstallerSteps steps;
  steps.installerPath = folder + std::string(webview2::kInstallerName);
  steps.download = [](const std::string& path) -> Error {
    HRESULT result = URLDownloadToFileW(nullptr, kBootstrapperUrl, widen(path).c_str(), 0, nullptr);
    if (FAILED(result)) return systemError("failed to download the WebView2 installer", static_cast<DWORD>(result));
    return std::nullopt;
  };
  steps.runAndWait = [](const std::string& path, Error& error) -> std::optional<int> {
    std::wstring commandLine = L"\"" + widen(path) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      error = systemError("failed to start the WebView2 installer", GetLastError());
      return std::nullopt;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
  };
  steps.remove = [](const std::string& path) -> Error {
    if (!DeleteFileW(widen(path).c_str())) return systemError("failed to delete the WebView2 installer", GetLastError());
    return std::nullopt;
  };
  return steps;
}

}  // namespace

std::vector<std::string> installedRuntimeVersions() { return webview2::discoverRuntime().versions; }

Error ensureWebView2Runtime() {
  webview2::Ui ui = messageBoxes();
  return webview2::ensureRuntime(webview2::assess(installedRuntimeVersions()), ui,
                                 [&ui] { return webview2::downloadAndInstall(installerSteps(), ui); });
}

}  // namespace shell::win32

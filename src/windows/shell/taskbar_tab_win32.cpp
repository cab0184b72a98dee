// Deleting a window's taskbar button through ITaskbarList; see
// taskbar_tab_win32.hpp.
#include "taskbar_tab_win32.hpp"

#include <string>

#include "windows/win32/com.hpp"
#include "windows/win32/taskbar_list.hpp"

namespace pocorin::windows::shell {

namespace {

std::string failure(const char* what, HRESULT result) { return std::string(what) + ": " + win32::hresultText(result); }

// COM for the calling thread for as long as the scope lasts. A thread that
// already runs COM in the other model (RPC_E_CHANGED_MODE) keeps it, and
// may use it: only a successful call is balanced by CoUninitialize.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

}  // namespace

core::Error deleteTaskbarTab(HWND window) {
  ComScope com;
  if (!com.usable()) return failure("no COM", com.result());
  win32::ComPtr<win32::TaskbarList> list;
  HRESULT made = CoCreateInstance(win32::kClsidTaskbarList, nullptr, CLSCTX_INPROC_SERVER, win32::kIidTaskbarList,
                                  reinterpret_cast<void**>(list.put()));
  if (FAILED(made) || !list) return failure("no taskbar list", made);
  if (HRESULT init = list->HrInit(); FAILED(init)) return failure("taskbar list not ready", init);
  if (HRESULT deleted = list->DeleteTab(window); FAILED(deleted)) return failure("taskbar button stays", deleted);
  return std::nullopt;
}

}  // namespace pocorin::windows::shell

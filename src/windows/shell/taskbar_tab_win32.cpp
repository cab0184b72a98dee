// Deleting a window's taskbar button through ITaskbarList; see
// taskbar_tab_win32.hpp.
#include "taskbar_tab_win32.hpp"

#include <cstdio>
#include <string>

#include "windows/win32/taskbar_list.hpp"

namespace {

std::string failure(const char* what, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(result)));
  return std::string(what) + ": " + code;
}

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

// Releases the object when the scope ends.
struct Released {
  win32::TaskbarList* list = nullptr;
  ~Released() {
    if (list) list->Release();
  }
};

}  // namespace

Error deleteTaskbarTab(HWND window) {
  ComScope com;
  if (!com.usable()) return failure("no COM", com.result());
  Released held;
  void* object = nullptr;
  HRESULT made = CoCreateInstance(win32::kClsidTaskbarList, nullptr, CLSCTX_INPROC_SERVER, win32::kIidTaskbarList,
                                  &object);
  if (FAILED(made) || object == nullptr) return failure("no taskbar list", made);
  held.list = static_cast<win32::TaskbarList*>(object);
  if (HRESULT init = held.list->HrInit(); FAILED(init)) return failure("taskbar list not ready", init);
  if (HRESULT deleted = held.list->DeleteTab(window); FAILED(deleted)) return failure("taskbar button stays", deleted);
  return std::nullopt;
}

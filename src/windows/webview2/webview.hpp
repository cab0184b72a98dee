// The seam between the Windows shell and the web view it hosts. The shell
// talks to the web view only through this interface, so that the window,
// the message loop and the ready sequence run the same with a real WebView2
// controller or with the stand-in (tests/fakes/webview_stub.hpp) that tests use.
// Platform-neutral: the host window is passed as an opaque handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "core/assets.hpp"

namespace pocorin::windows::webview2 {

class WebView {
 public:
  // Called on the UI thread.
  struct Handlers {
    // A message the page's main frame posted (JSON text).
    std::function<void(std::string message)> onMessage;
    // A page load completed (every load, the first included).
    std::function<void()> onLoadCompleted;
    // A key-down (not a system key-down) while the page has the focus; true
    // when the shell used it as a menu accelerator, so that the page must
    // not see it.
    std::function<bool(std::uint32_t vk, bool repeat)> onKeyDown;
    // A process of the web view's browser ended or hung.
    enum class Failure { BrowserExited, RendererExited, RendererUnresponsive };
    std::function<void(Failure failure)> onProcessFailed;
  };

  virtual ~WebView() = default;

  // Runs `script` at the start of every document, before the page's own
  // scripts. Added before the first navigation.
  virtual void addDocumentStartScript(std::string script) = 0;
  // Serves the page from `assets` (and nothing else) and loads index.html.
  virtual void navigate(const core::AssetSet& assets) = 0;
  // Loads the current page again (after its renderer ended); before the
  // first navigation has started it does nothing, that navigation loads it.
  virtual void reload() = 0;
  // Runs `script` in the current page. UI thread only.
  virtual void executeScript(std::string script) = 0;
  // Fits the web view to the host window's client area (physical pixels).
  virtual void resize(int width, int height) = 0;
};

// Creates the web view inside the host window `nativeWindow` (an HWND).
// Returns the error text when it cannot.
struct WebViewResult {
  std::unique_ptr<WebView> view;
  core::Error error;
};
using WebViewFactory = std::function<WebViewResult(void* nativeWindow, WebView::Handlers handlers)>;

}  // namespace pocorin::windows::webview2

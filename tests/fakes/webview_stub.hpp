// The stand-in web view: no browser, it records what the shell asks of it
// and lets its owner play the page's part (post a message, complete a load).
// Tests (and the Wine test program) use it to watch the shell; the Windows
// build itself uses the WebView2 binding (webview_webview2.hpp).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "windows/webview2/webview.hpp"

namespace pocorin::windows::webview2 {

class StubWebView : public WebView {
 public:
  // `autoLoad`: complete a load after every navigation and every reload of a
  // page that was found, as a page that loads at once would. `onScript` sees
  // every executed script (UI thread).
  StubWebView(Handlers handlers, bool autoLoad, std::function<void(const std::string&)> onScript = {});

  void addDocumentStartScript(std::string script) override;
  void navigate(const core::AssetSet& assets) override;
  void reload() override;
  void executeScript(std::string script) override;
  void resize(int width, int height) override;

  // Play the page: these call the shell's handlers, so call them on the UI thread.
  void completeLoad();
  void postFromPage(std::string message);
  void failProcess(Handlers::Failure failure);

  std::vector<std::string> documentStartScripts() const;
  std::vector<std::string> executedScripts() const;
  int navigations() const;
  int reloads() const;
  int width() const;
  int height() const;

 private:
  Handlers handlers_;
  bool autoLoad_;
  std::function<void(const std::string&)> onScript_;
  mutable std::mutex lock_;
  std::vector<std::string> startScripts_;
  std::vector<std::string> scripts_;
  int navigations_ = 0;
  int reloads_ = 0;
  bool pageFound_ = false;
  int width_ = 0;
  int height_ = 0;
};

// A factory for the shell that makes StubWebViews; `created` (optional) is
// told each one made, on the UI thread.
WebViewFactory stubWebViewFactory(bool autoLoad, std::function<void(const std::string&)> onScript = {},
                                  std::function<void(StubWebView&)> created = {});

}  // namespace pocorin::windows::webview2

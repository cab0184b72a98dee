// The stand-in web view of the Windows backend (no browser: it records what
// the shell asks of it); see webview_stub.hpp.
#include "webview_stub.hpp"

#include <utility>

namespace pocorin::windows::webview2 {

StubWebView::StubWebView(Handlers handlers, bool autoLoad, std::function<void(const std::string&)> onScript)
    : handlers_(std::move(handlers)), autoLoad_(autoLoad), onScript_(std::move(onScript)) {}

void StubWebView::addDocumentStartScript(std::string script) {
  std::lock_guard guard(lock_);
  startScripts_.push_back(std::move(script));
}

void StubWebView::navigate(const core::AssetSet& assets) {
  bool found = assets.find("index.html").has_value();
  {
    std::lock_guard guard(lock_);
    ++navigations_;
    pageFound_ = found;
  }
  // A page that cannot be found never completes a load.
  if (autoLoad_ && found) completeLoad();
}

void StubWebView::reload() {
  bool found = false;
  {
    std::lock_guard guard(lock_);
    ++reloads_;
    found = pageFound_;
  }
  if (autoLoad_ && found) completeLoad();
}

void StubWebView::executeScript(std::string script) {
  if (onScript_) onScript_(script);
  std::lock_guard guard(lock_);
  scripts_.push_back(std::move(script));
}

void StubWebView::resize(int width, int height) {
  std::lock_guard guard(lock_);
  width_ = width;
  height_ = height;
}

void StubWebView::completeLoad() {
  if (handlers_.onLoadCompleted) handlers_.onLoadCompleted();
}

void StubWebView::postFromPage(std::string message) {
  if (handlers_.onMessage) handlers_.onMessage(std::move(message));
}

void StubWebView::failProcess(Handlers::Failure failure) {
  if (handlers_.onProcessFailed) handlers_.onProcessFailed(failure);
}

std::vector<std::string> StubWebView::documentStartScripts() const {
  std::lock_guard guard(lock_);
  return startScripts_;
}

std::vector<std::string> StubWebView::executedScripts() const {
  std::lock_guard guard(lock_);
  return scripts_;
}

int StubWebView::navigations() const {
  std::lock_guard guard(lock_);
  return navigations_;
}

int StubWebView::reloads() const {
  std::lock_guard guard(lock_);
  return reloads_;
}

int StubWebView::width() const {
  std::lock_guard guard(lock_);
  return width_;
}

int StubWebView::height() const {
  std::lock_guard guard(lock_);
  return height_;
}

WebViewFactory stubWebViewFactory(bool autoLoad, std::function<void(const std::string&)> onScript,
                                  std::function<void(StubWebView&)> created) {
  return [=](void*, WebView::Handlers handlers) -> WebViewResult {
    auto view = std::make_unique<StubWebView>(std::move(handlers), autoLoad, onScript);
    if (created) created(*view);
    return {std::move(view), std::nullopt};
  };
}

}  // namespace pocorin::windows::webview2

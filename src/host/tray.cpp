#include "tray.hpp"

#include "on_screen.hpp"
#include "page_host.hpp"

namespace pocorin::host {

TrayMenu::TrayMenu(const core::TrayOptions& options, PageBackend& backend) : options_(options), backend_(backend) {}

std::vector<TrayEntry> TrayMenu::entries() const {
  return {{TrayCommand::ShowHide, backend_.visible() ? kTrayHide : kTrayShow},
          {TrayCommand::About, kTrayAbout},
          {TrayCommand::Close, kTrayClose}};
}

void TrayMenu::choose(TrayCommand command) {
  switch (command) {
    case TrayCommand::ShowHide:
      if (backend_.visible()) {
        backend_.setVisible(false);
      } else {
        bringBack();
      }
      return;
    case TrayCommand::About:
      bringBack();
      if (!options_.aboutScript.empty()) backend_.evaluate(options_.aboutScript);
      return;
    case TrayCommand::Close:
      if (options_.quit) options_.quit();
      return;
  }
}

void TrayMenu::clicked() { bringBack(); }

void TrayMenu::bringBack() {
  if (!backend_.visible()) backend_.setVisible(true);
  keepOnScreen(backend_);
  backend_.raise();
}

}  // namespace pocorin::host

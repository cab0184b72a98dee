#include "tray.hpp"

#include "on_screen.hpp"
#include "page_backend.hpp"

namespace shell {

TrayMenu::TrayMenu(const Options& options, PageBackend& backend) : options_(options), backend_(backend) {}

std::vector<TrayEntry> TrayMenu::entries() const {
  const TrayLabels& labels = options_.tray.labels;
  return {{TrayCommand::ShowHide, backend_.visible() ? labels.hide : labels.show},
          {TrayCommand::About, labels.about},
          {TrayCommand::Close, labels.close}};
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
      if (!options_.tray.aboutScript.empty()) backend_.evaluate(options_.tray.aboutScript);
      return;
    case TrayCommand::Close:
      if (options_.tray.quit) options_.tray.quit();
      return;
  }
}

void TrayMenu::clicked() { bringBack(); }

void TrayMenu::bringBack() {
  if (!backend_.visible()) backend_.setVisible(true);
  keepOnScreen(backend_, options_.startSpot);
  backend_.raise();
}

}  // namespace shell

#include "ui/art_resources.h"

#include <QtCore/qresource.h>

// The resource's registration function lives in the global namespace.
static void RegisterArt() { Q_INIT_RESOURCE(quorvex_art); }

namespace quorvex {

void LoadArtResources() {
  static const bool registered = (RegisterArt(), true);
  (void)registered;
}

}  // namespace quorvex

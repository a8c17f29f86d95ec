// The Quillbay account session and cloud save.
#include "scripts/Main.h"

namespace nookery {

// The online client is not built yet: the game runs in offline mode, its status line stays
// "Offline/local mode", a progress write uploads nothing and the Account button opens nothing.
void Main::_qb_setup() {}
void Main::_qb_upload_cloud_save() {}
void Main::_on_account_pressed() {}

}  // namespace nookery

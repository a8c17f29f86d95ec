// The Quillbay account session and cloud save.
#include "scripts/Main.h"

namespace nookery {

// Filled in with the online client.
void Main::_qb_setup() {}
void Main::_qb_upload_cloud_save() {}
void Main::_on_account_pressed() {}

}  // namespace nookery

#pragma once
// Libraries the first frames will need, loaded on a worker thread while the main thread builds
// the screen, so that the first request and the first paint do not wait for them.

namespace nookery {

void preload_in_background();

}  // namespace nookery

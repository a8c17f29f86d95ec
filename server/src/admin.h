#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "store.h"

namespace quillbay {

// The store of a PostgreSQL URI, or else of the SQLite file in `data_dir`,
// with room for `connections` users at once.
std::unique_ptr<Store> open_store(const std::string& database_uri, const std::filesystem::path& data_dir,
                                  std::size_t connections);

// `quillbay-server saves list|restore ...` (the words after "saves"): an
// operator's look at the kept saves of one account and game, and the way to
// make one of them the latest again. Gives the exit status: 0 done, 1 not
// found or the database failed, 2 bad usage.
int run_saves_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quillbay

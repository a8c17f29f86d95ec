/*
 * Reads single cells of a query result, turning NULL into an empty string or 0.
 */
#include "database.h"

#include <string>

namespace quillbay {

std::string SqlResult::text(std::size_t row, std::size_t column) const {
    const auto& value = rows.at(row).at(column);
    return value ? *value : std::string();
}

std::int64_t SqlResult::integer(std::size_t row, std::size_t column) const {
    const auto& value = rows.at(row).at(column);
    // Without this check std::stoll would throw on empty text.
    if (!value || value->empty()) return 0;
    return std::stoll(*value);
}

}  // namespace quillbay

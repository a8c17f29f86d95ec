// The progress save file.
#include "scripts/Main.h"

namespace nookery {

QVariantList _variant_to_array(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{};
}

// Filled in with the progress file.
void Main::_load_progress() {}
void Main::_save_progress() {}

}  // namespace nookery

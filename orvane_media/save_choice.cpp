/*
 * Reads one flag without awaiting anything. The stored type is checked first, so text or a number
 * is not converted to true.
 */
#include "orvane_media/save_choice.h"

#include "platform/settings/settings_store.h"

namespace orvane::media {

QCoro::Task<bool> OrvaneSaveChoice::dontAsk() {
    try {
        const auto value = platform::SettingsStore::instance().read(key);
        co_return value && value->typeId() == QMetaType::Bool && value->toBool();
    } catch (const platform::SettingsError&) {
        co_return false;
    }
}

} // namespace orvane::media

// Locale.h - locale names (BCP-47 tags such as "en-US") and Windows locale identifiers.
// On Windows the system answers; elsewhere a fixed table of the locales Windows knows
// by identifier answers, so both platforms give the same results for those locales.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ql::platform {

// The name of a locale identifier; false, with out cleared, when it names no locale.
bool LcidToLocaleName(std::uint32_t lcid, std::u16string& out);
// The identifier of a locale name (letter case does not matter); 0 for an unknown name.
std::uint32_t LocaleNameToLcid(std::u16string_view name);
// The ISO 639 language code ("en") and ISO 3166 country code ("US") of a locale
// identifier; false, with out cleared, when the locale has none.
bool LocaleIsoLanguage(std::uint32_t lcid, std::u16string& out);
bool LocaleIsoCountry(std::uint32_t lcid, std::u16string& out);

// GetUserDefaultLCID. Off Windows there is no user setting: 0x0409 (English, United States).
std::uint32_t GetUserDefaultLCID() noexcept;
// Test hook: makes lcid the user default, or restores the default for 0. No effect on Windows.
void SetUserDefaultLcidForTesting(std::uint32_t lcid) noexcept;

}  // namespace ql::platform

// NumberSeparators.cpp - the separators of a few locales by identifier, as Windows gives them.
#include "platform/NumberSeparators.h"

#include <algorithm>
#include <iterator>

namespace ql::platform {
namespace {

struct Row {
  std::uint32_t lcid;
  NumberSeparators separators;
};
// Sorted by identifier.
constexpr Row kRows[] = {
    {0x0405, {u',', u'\u00A0', u';'}},  // cs-CZ
    {0x0406, {u',', u'.', u';'}},       // da-DK
    {0x0407, {u',', u'.', u';'}},       // de-DE
    {0x0409, {u'.', u',', u','}},       // en-US
    {0x040A, {u',', u'.', u';'}},       // es-ES_tradnl
    {0x040B, {u',', u'\u00A0', u';'}},  // fi-FI
    {0x040C, {u',', u'\u202F', u';'}},  // fr-FR
    {0x0410, {u',', u'.', u';'}},       // it-IT
    {0x0411, {u'.', u',', u','}},       // ja-JP
    {0x0413, {u',', u'.', u';'}},       // nl-NL
    {0x0415, {u',', u'\u00A0', u';'}},  // pl-PL
    {0x0416, {u',', u'.', u';'}},       // pt-BR
    {0x0419, {u',', u'\u00A0', u';'}},  // ru-RU
    {0x041D, {u',', u'\u00A0', u';'}},  // sv-SE
    {0x0804, {u'.', u',', u','}},       // zh-CN
    {0x0807, {u'.', u'\u2019', u';'}},  // de-CH
    {0x0809, {u'.', u',', u','}},       // en-GB
    {0x0C0A, {u',', u'.', u';'}},       // es-ES
};

constexpr std::uint32_t kEnUs = 0x0409;
thread_local std::uint32_t t_lcid = kEnUs;

}  // namespace

bool ThreadNumberSeparators(NumberSeparators& out) {
  const auto it = std::lower_bound(std::begin(kRows), std::end(kRows), t_lcid,
                                   [](const Row& r, std::uint32_t lcid) { return r.lcid < lcid; });
  if (it == std::end(kRows) || it->lcid != t_lcid) return false;
  out = it->separators;
  return true;
}

void ScriptThreadLocale(std::uint32_t lcid) noexcept { t_lcid = lcid == 0 ? kEnUs : lcid; }

}  // namespace ql::platform

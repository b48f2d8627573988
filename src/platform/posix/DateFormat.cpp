// DateFormat.cpp - the picture formatter with English names and a short-date table.
#include "platform/DateFormat.h"

#include <algorithm>
#include <array>

namespace ql::platform {
namespace {

// Longest result in UTF-16 units: exactly 255 passes, while 256 fails and leaves out empty.
constexpr std::size_t kMaxUnits = 255;

// A locale identifier and the picture used for it when the caller gives none. Entries must stay in
// ascending order of lcid, because FormatDate finds them by binary search.
struct ShortDate {
  std::uint32_t lcid;
  const char16_t* picture;
};

// Sorted by identifier.
constexpr ShortDate kShortDates[] = {
    {0x0407, u"dd.MM.yyyy"}, {0x0409, u"M/d/yyyy"},   {0x040C, u"dd/MM/yyyy"}, {0x0410, u"dd/MM/yyyy"},
    {0x0411, u"yyyy/MM/dd"}, {0x0413, u"d-M-yyyy"},   {0x0416, u"dd/MM/yyyy"}, {0x0419, u"dd.MM.yyyy"},
    {0x041D, u"yyyy-MM-dd"}, {0x0804, u"yyyy/M/d"},   {0x0809, u"dd/MM/yyyy"}, {0x0C0A, u"dd/MM/yyyy"},
};

// Indexed by wDayOfWeek, so Sunday must stay first.
constexpr std::array<const char16_t*, 7> kDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                  u"Thursday", u"Friday", u"Saturday"};
constexpr std::array<const char16_t*, 12> kMonths = {u"January", u"February", u"March",     u"April",
                                                     u"May",     u"June",     u"July",      u"August",
                                                     u"September", u"October", u"November", u"December"};

// Appends value in decimal, padded on the left with zeros up to width but not cut to it: 5 at
// width 2 gives 05, 12 at width 1 gives 12. The do loop runs once even for zero, which gives 0.
void Number(std::u16string& out, std::uint32_t value, std::size_t width) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  while (digits.size() < width) digits.insert(digits.begin(), u'0');
  out += digits;
}

}  // namespace

// Copies the picture run by run, replacing runs of d, M and y: 5 March 2024 with dd.MM.yyyy gives
// 05.03.2024. Since out is cleared first, picture must not be a view of out's own text.
bool FormatDate(std::uint32_t lcid, const SystemTime& date, std::u16string_view picture, std::u16string& out) {
  out.clear();
  // The day of the week comes from the date itself, which must exist.
  FileTime ft = 0;
  SystemTime day;
  SystemTime plain{date.wYear, date.wMonth, 0, date.wDay, 0, 0, 0, 0};
  if (!SystemTimeToFileTime(plain, ft) || !FileTimeToSystemTime(ft, day)) return false;
  if (lcid == kSystemDefaultLcid || lcid == 0) lcid = 0x0409;
  std::u16string_view p = picture;
  if (p.empty()) {
    p = u"M/d/yyyy";
    const auto it = std::lower_bound(std::begin(kShortDates), std::end(kShortDates), lcid,
                                     [](const ShortDate& s, std::uint32_t id) { return s.lcid < id; });
    // lower_bound stops at the first entry not below lcid, which may belong to another locale, so
    // equality is checked: 0x0408 lands on 0x0409 and keeps the default.
    if (it != std::end(kShortDates) && it->lcid == lcid) p = it->picture;
  }
  for (std::size_t i = 0; i < p.size();) {
    const char16_t c = p[i];
    if (c == u'\'' && i + 1 < p.size() && p[i + 1] == u'\'') {
      out.push_back(u'\'');  // two quotes stand for one, inside a literal or not
      i += 2;
      continue;
    }
    // A literal runs to the next single quote, or to the end of the picture when none closes it.
    if (c == u'\'') {
      ++i;
      while (i < p.size()) {
        if (p[i] == u'\'') {
          if (i + 1 < p.size() && p[i + 1] == u'\'') {
            out.push_back(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out.push_back(p[i++]);
      }
      continue;
    }
    std::size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    if (c == u'd') {
      if (n <= 2) Number(out, day.wDay, n);
      else if (n == 3) out += std::u16string_view(kDays[day.wDayOfWeek]).substr(0, 3);
      else out += kDays[day.wDayOfWeek];
    } else if (c == u'M') {
      if (n <= 2) Number(out, day.wMonth, n);
      else if (n == 3) out += std::u16string_view(kMonths[day.wMonth - 1]).substr(0, 3);
      else out += kMonths[day.wMonth - 1];
    } else if (c == u'y') {
      // 2005 gives 5 for y and 05 for yy; longer runs give the whole year.
      if (n <= 2) Number(out, day.wYear % 100, n);
      else Number(out, day.wYear, 1);
    } else {
      out.append(n, c);
    }
    i += n;
    if (out.size() > kMaxUnits) {
      out.clear();
      return false;
    }
  }
  // Literals and doubled quotes skip the check in the loop through continue, so a picture ending
  // in one is measured here.
  if (out.size() > kMaxUnits) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace ql::platform

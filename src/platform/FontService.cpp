// FontService.cpp - which font service answers: the system's, or the one a test put in place.
#include "platform/Fonts.h"

namespace ql::platform {
namespace {

FontService* g_replacement = nullptr;

}  // namespace

FontService& Fonts() { return g_replacement ? *g_replacement : SystemFonts(); }

ScopedFontService::ScopedFontService(FontService& service) noexcept : m_previous(g_replacement) {
  g_replacement = &service;
}

ScopedFontService::~ScopedFontService() { g_replacement = m_previous; }

}  // namespace ql::platform

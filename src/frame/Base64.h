// Base64.h - RFC 4648 Base64 (standard alphabet, "=" padding) for the hash and salt
// values of the protection text. The encoder writes no line breaks; the decoder is lenient.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql {

// Clears out and appends the encoding; nothing for a null pointer or size 0.
void Base64Encode(const std::uint8_t* data, std::uint32_t size, std::string* out);
void Base64EncodeW(const std::uint8_t* data, std::uint32_t size, std::u16string* out);
// Clears out and appends the bytes. An "=" ends the input; characters outside the
// alphabet are skipped; a final partial group of two or three values gives one or two
// bytes, a single value is dropped. Never rejects input.
void Base64Decode(const char* text, std::uint32_t length, std::vector<std::uint8_t>* out);

}  // namespace ql

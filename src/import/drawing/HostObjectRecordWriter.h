// HostObjectRecordWriter.h - sizing and writing one payload's host object record (header
// version 0, 1 or 2 and the body of its kind). TotalHostObjectRecordSize and
// WriteHostObjectRecord (DrawingOperations.h) are built on these.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

class CObject;
class CWpxImporter;

// The bytes of the whole record (header and body, no object anchor block), 0 when the
// payload writes none. Takes every decision the writer follows: an OLE object presented, a
// placeholder picture made, a signature line's picture kept (so it may change the payload).
std::uint32_t HostObjectRecordSize(CWpxImporter& importer, CObject& payload, std::uint32_t headerVersion);

// A signature line whose record is only its header (no picture): the layout marks it.
bool IsSignatureWithoutPicture(const CObject& payload) noexcept;

// The linked path in the system ANSI code page as the picture part stores it: characters the
// page lacks become '?', and the bytes are cut to what a u16 length holds.
std::string LinkedPathBytes(const std::u16string& path);

}  // namespace ql

// CWpxImporter.h - the importer object of one QM_Import call. Every import handler and the
// package-input and host-document code that serves the import works on it.
// Kept header-only while the subsystems below the import use its fields.
#pragma once

namespace ql {

class CWpxImporter {
public:
};

}  // namespace ql

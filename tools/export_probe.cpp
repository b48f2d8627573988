// export_probe.cpp - a program that reaches the whole export through its entry and links
// nothing else, so that its linker map lists what the export depends on.
#include "export/core/ExportEntry.h"

int main() { return ql::ExportDocument(nullptr, nullptr, nullptr, nullptr, nullptr) == 1 ? 0 : 1; }

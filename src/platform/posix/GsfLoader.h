// GsfLoader.h - the few libgsf and GLib functions the compound-file readers call, opened at
// the first compound file rather than when the library is loaded, so that a plain import
// maps none of those libraries.
#pragma once

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

namespace ql::platform::gsf {

// Each member has the type of the function it is bound to; decltype names no symbol, so
// nothing here makes the library a link-time dependency.
struct Api {
  decltype(&::gsf_input_memory_new) inputMemoryNew;
  decltype(&::gsf_infile_msole_new) infileMsoleNew;
  decltype(&::gsf_infile_msole_get_class_id) infileMsoleGetClassId;
  decltype(&::gsf_infile_num_children) infileNumChildren;
  decltype(&::gsf_infile_name_by_index) infileNameByIndex;
  decltype(&::gsf_infile_child_by_index) infileChildByIndex;
  decltype(&::gsf_infile_child_by_name) infileChildByName;
  decltype(&::gsf_input_size) inputSize;
  decltype(&::gsf_input_read) inputRead;
  decltype(&::gsf_infile_get_type) infileGetType;
  decltype(&::g_type_check_instance_is_a) typeCheckInstanceIsA;
  decltype(&::g_object_unref) objectUnref;
  decltype(&::g_error_free) errorFree;
  // Writing a storage (the copy that adds an embedded object's presentation).
  decltype(&::gsf_infile_msole_get_type) infileMsoleGetType;
  decltype(&::gsf_output_memory_new) outputMemoryNew;
  decltype(&::gsf_output_memory_get_bytes) outputMemoryGetBytes;
  decltype(&::gsf_outfile_msole_new) outfileMsoleNew;
  decltype(&::gsf_outfile_msole_set_class_id) outfileMsoleSetClassId;
  decltype(&::gsf_outfile_new_child) outfileNewChild;
  decltype(&::gsf_output_write) outputWrite;
  decltype(&::gsf_output_close) outputClose;
  decltype(&::gsf_output_size) outputSize;
  decltype(&::g_log_set_handler) logSetHandler;
  decltype(&::g_log_default_handler) logDefaultHandler;
};

// The functions, opened once (thread-safe) on the first call; null when libgsf cannot be
// opened or lacks one of them, and then every compound file reads as unreadable.
const Api* Load() noexcept;

// True once Load has opened the libraries (for the test that a plain import does not).
bool Loaded() noexcept;

}  // namespace ql::platform::gsf

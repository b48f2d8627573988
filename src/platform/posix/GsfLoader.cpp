// GsfLoader.cpp - libgsf opened by name at the first compound file; GLib's functions are
// found through it, since libgsf brings GLib and GObject in as its own dependencies.
#include "platform/posix/GsfLoader.h"

#include <atomic>

#include "platform/posix/DynamicLibrary.h"

namespace ql::platform::gsf {
namespace {

using posix::Bind;

// Opens libgsf on demand and hands out one table of function pointers, or null if anything is
// missing. Load reaches Open through a static, so opening and binding happen once and callers
// share the same table. This flag sits outside the table so that Loaded can report on the library
// without causing it to be opened.
std::atomic<bool> g_loaded{false};

const Api* Open() noexcept {
  void* handle = posix::OpenFirstOf({"libgsf-1.so.114", "libgsf-1.so"});
  if (!handle) return nullptr;
  // Set before binding starts, so Loaded reports that the library is open even when a missing
  // function then makes Load return null.
  g_loaded.store(true);
  // Never closed: GLib's type system cannot be unloaded once types are registered.
  static Api api;
  // The chain stops at the first name that fails to bind and leaves the later members null from
  // static initialisation; the table is therefore given out only when all of them bound.
  const bool ok = Bind(handle, "gsf_input_memory_new", api.inputMemoryNew) &&
                  Bind(handle, "gsf_infile_msole_new", api.infileMsoleNew) &&
                  Bind(handle, "gsf_infile_msole_get_class_id", api.infileMsoleGetClassId) &&
                  Bind(handle, "gsf_infile_num_children", api.infileNumChildren) &&
                  Bind(handle, "gsf_infile_name_by_index", api.infileNameByIndex) &&
                  Bind(handle, "gsf_infile_child_by_index", api.infileChildByIndex) &&
                  Bind(handle, "gsf_infile_child_by_name", api.infileChildByName) &&
                  Bind(handle, "gsf_input_size", api.inputSize) && Bind(handle, "gsf_input_read", api.inputRead) &&
                  Bind(handle, "gsf_infile_get_type", api.infileGetType) &&
                  Bind(handle, "g_type_check_instance_is_a", api.typeCheckInstanceIsA) &&
                  Bind(handle, "g_object_unref", api.objectUnref) && Bind(handle, "g_error_free", api.errorFree) &&
                  Bind(handle, "gsf_infile_msole_get_type", api.infileMsoleGetType) &&
                  Bind(handle, "gsf_output_memory_new", api.outputMemoryNew) &&
                  Bind(handle, "gsf_output_memory_get_bytes", api.outputMemoryGetBytes) &&
                  Bind(handle, "gsf_outfile_msole_new", api.outfileMsoleNew) &&
                  Bind(handle, "gsf_outfile_msole_set_class_id", api.outfileMsoleSetClassId) &&
                  Bind(handle, "gsf_outfile_new_child", api.outfileNewChild) &&
                  Bind(handle, "gsf_output_write", api.outputWrite) && Bind(handle, "gsf_output_close", api.outputClose) &&
                  Bind(handle, "gsf_output_size", api.outputSize) &&
                  Bind(handle, "g_log_set_handler", api.logSetHandler) &&
                  Bind(handle, "g_log_default_handler", api.logDefaultHandler);
  return ok ? &api : nullptr;
}

}  // namespace

const Api* Load() noexcept {
  // Initialising a local static runs Open once while concurrent first callers wait. A null result
  // is kept too, so a failed open is not retried in this process.
  static const Api* const api = Open();
  return api;
}

bool Loaded() noexcept { return g_loaded.load(); }

}  // namespace ql::platform::gsf

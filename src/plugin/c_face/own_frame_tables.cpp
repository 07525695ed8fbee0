#include "plugin/c_face/own_frame_tables.h"

// Only the DWARF unwinder of 32-bit MinGW keeps frame tables that modules register; elsewhere
// the system or the loader finds every module's frames.
#if defined(_WIN32) && defined(__GNUC__) && defined(__i386__) && !defined(__SEH__) && \
    !defined(__USING_SJLJ_EXCEPTIONS__)
#include <windows.h>

#include <cstdint>

extern "C" {
// The unwinder's own interface, as libgcc defines it: the frame record covering `pc` (null when
// no registered table does), and the registration of a table that runs up to a zero word.
struct dwarf_eh_bases {
  void* tbase;
  void* dbase;
  void* func;
};
const void* _Unwind_Find_FDE(void* pc, dwarf_eh_bases* bases);
void __register_frame_info(const void* begin, void* object);
void* __deregister_frame_info(const void* begin);
}

namespace glyphreel {
namespace {

// A mark inside the module's frame tables: the linker gathers every object's tables into one
// section, which ends with the runtime's zero word.
__attribute__((used, section(".eh_frame"), aligned(4))) const char kInFrameTables[] = {};

// The start of the section holding the mark, read from the module's own headers (the section's
// name is cut to eight letters in a stripped module, so it is found by address).
const void* FrameTablesStart() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          kInFrameTables, &self)) {
    return nullptr;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(self);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
  const uintptr_t mark =
      reinterpret_cast<uintptr_t>(kInFrameTables) - reinterpret_cast<uintptr_t>(base);
  for (unsigned i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
    if (mark >= section->VirtualAddress &&
        mark <= section->VirtualAddress + section->Misc.VirtualSize) {
      return base + section->VirtualAddress;
    }
  }
  return nullptr;
}

// Registered once, with the module's own unwinder, and taken back when the module is unloaded.
struct Registration {
  const void* start = nullptr;
  alignas(void*) unsigned char object[64] = {};  // the unwinder's bookkeeping, larger than needed
  Registration() {
    dwarf_eh_bases bases;
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(&FrameTablesStart), &bases) != nullptr) return;
    start = FrameTablesStart();
    if (start != nullptr) __register_frame_info(start, object);
  }
  ~Registration() {
    if (start != nullptr) __deregister_frame_info(start);
  }
};

}  // namespace

void KeepOwnFrameTables() noexcept { static const Registration registration; }

}  // namespace glyphreel

#else

namespace glyphreel {

void KeepOwnFrameTables() noexcept {}

}  // namespace glyphreel

#endif

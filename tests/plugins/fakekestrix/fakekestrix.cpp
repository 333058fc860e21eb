// A stand-in for Kestrix.dll that lets a test watch the loader's
// forwarding: every entry slot records which slot was called, with which
// instance and arguments, and answers SlotResult(slot).
#include "fakekestrix.h"

#include <cstddef>
#include <cstring>
#include <utility>

using fakekestrix::SlotCall;
using kestrix::EntryPoint;
using kestrix::LoaderInfo;

namespace {

// The instance handed to the loader: a real object, so its address is
// recognisable and cannot be confused with an argument word.
struct FakeInstance {
  DWORD magic;
} g_Instance = {0x1A57A4CEu};

EntryPoint g_Services[kestrix::SERVICE_COUNT];
SlotCall g_Last;
LONG g_CallCount = 0;

void Record(int slot, void* instance, const UINT_PTR* args, int count) {
  memset(&g_Last, 0, sizeof(g_Last));
  g_Last.slot = slot;
  g_Last.instance = instance;
  g_Last.argCount = count;
  for (int i = 0; i < count && i < fakekestrix::kMaxSlotArgs; ++i) g_Last.args[i] = args[i];
  ++g_CallCount;
}

// One 32-bit word per index; a struct rather than an alias template, which
// some compilers mishandle in pack expansions.
template <size_t>
struct Word {
  typedef UINT_PTR type;
};

// The slot function: standard call, the instance and exactly as many
// words as the slot takes, so that it pops what a correct caller pushed.
template <int Slot, typename Sequence>
struct Recorder;

template <int Slot, size_t... I>
struct Recorder<Slot, std::index_sequence<I...>> {
  static UINT_PTR WINAPI Call(void* instance, typename Word<I>::type... args) {
    const UINT_PTR words[] = {0, args...};  // the leading 0 keeps slot 63's array non-empty
    Record(Slot, instance, words + 1, static_cast<int>(sizeof...(I)));
    return fakekestrix::SlotResult(Slot);
  }
};

template <size_t Slot>
EntryPoint SlotEntry() {
  typedef Recorder<static_cast<int>(Slot), std::make_index_sequence<kestrix::kEntryArgCount[Slot]>> R;
  return reinterpret_cast<EntryPoint>(&R::Call);
}

template <size_t... S>
void FillEntries(LoaderInfo* info, std::index_sequence<S...>) {
  const EntryPoint entries[] = {SlotEntry<S>()...};
  for (size_t i = 0; i < sizeof...(S); ++i) info->Entries[i] = entries[i];
}

}  // namespace

extern "C" {

int WINAPI InitPlugin(LoaderInfo* info) {
  if (!info) return kestrix::INIT_NULL_INFO;
  if (info->StructSize != kestrix::LOADERINFO_SIZE) return kestrix::INIT_BAD_STRUCT_SIZE;
  if (info->Far3Build != kestrix::LOADER_FAR3_BUILD) return kestrix::INIT_BAD_FAR3_BUILD;
  memcpy(g_Services, info->Services, sizeof(g_Services));
  info->Instance = &g_Instance;
  const GUID guid = {0x1A57A4CE, 0x5100, 0x4F00, {0xFA, 0x4E, 0x4B, 0x45, 0x53, 0x54, 0x52, 0x58}};
  info->PluginGuid = guid;
  FillEntries(info, std::make_index_sequence<kestrix::ENTRY_COUNT>());
  return kestrix::INIT_OK;
}

const EntryPoint* WINAPI FakeKestrixServices() { return g_Services; }

void* WINAPI FakeKestrixInstance() { return &g_Instance; }

LONG WINAPI FakeKestrixCallCount() { return g_CallCount; }

BOOL WINAPI FakeKestrixLastCall(SlotCall* out) {
  if (!out || g_CallCount == 0) return FALSE;
  *out = g_Last;
  return TRUE;
}

void WINAPI FakeKestrixReset() {
  memset(&g_Last, 0, sizeof(g_Last));
  g_CallCount = 0;
}

}  // extern "C"

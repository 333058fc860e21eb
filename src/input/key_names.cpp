/*
 * Key codes and key names are converted by way of an input record, which the key translation
 * builds or reads and the host's functions name or look up. The two host pointers are shared by
 * the whole module and have to be set first; until then a name lookup gives 0 and a code lookup
 * -1.
 */
#include "input/key_names.h"

#include "api/far2.h"
#include "input/key_translation.h"

namespace kestrix {

namespace {

far3::FARSTDINPUTRECORDTOKEYNAME g_FarInputRecordToName = nullptr;
far3::FARSTDKEYNAMETOINPUTRECORD g_FarNameToInputRecord = nullptr;

}  // namespace

void SetHostKeyNameFunctions(far3::FARSTDINPUTRECORDTOKEYNAME toName,
                             far3::FARSTDKEYNAMETOINPUTRECORD toRecord) {
  // The pointers are tested one by one, so a null passed for either leaves that one open to a
  // later call.
  if (!g_FarInputRecordToName) g_FarInputRecordToName = toName;
  if (!g_FarNameToInputRecord) g_FarNameToInputRecord = toRecord;
}

void ResetHostKeyNameFunctions() {
  g_FarInputRecordToName = nullptr;
  g_FarNameToInputRecord = nullptr;
}

size_t WINAPI FarKeyToName(int Key, wchar_t* KeyText, size_t Size) {
  if (!g_FarInputRecordToName) {
    if (KeyText && Size != 0) KeyText[0] = L'\0';
    return 0;
  }
  INPUT_RECORD record = {};
  Far2KeyToInputRecord(DWORD(Key), &record, nullptr);
  return g_FarInputRecordToName(&record, KeyText, Size);
}

int WINAPI FarNameToKey(const wchar_t* Name) {
  // The host does not expect a null name; there is nothing to look up.
  if (!g_FarNameToInputRecord || !Name) return -1;
  INPUT_RECORD record = {};
  if (!g_FarNameToInputRecord(Name, &record)) return -1;
  return FarInputRecordToKey(&record);
}

int WINAPI FarInputRecordToKey(const INPUT_RECORD* r) {
  if (!r) return int(far2::KEY_NONE);
  const INPUT_RECORD copy = *r;
  return int(InputRecordToFar2Key(copy, false));
}

}  // namespace kestrix

/*
 * Holds typed name and value pairs in maps, one for the host and one for each plugin GUID, and
 * serves them through numbered handles. SCTL_CREATE records whose values a handle reaches, and
 * each later command looks the handle up first, then goes to the map that ValuesOf picks. Host
 * values can be read through a handle but change only through SetNumber, SetString, Remove and
 * Clear. There is no locking here, so calls must not overlap.
 */
#include "settings_store.h"

#include "host_call.h"
#include "sim_host.h"

namespace simhost {
namespace {

struct Seed {
  size_t root;
  const wchar_t* name;
  unsigned long long value;
};

// Far 3's defaults for the values the Far 2 settings queries read.
const Seed kNumbers[] = {
    {far3::FSSF_SYSTEM, L"DeleteToRecycleBin", 1},   {far3::FSSF_SYSTEM, L"UseSystemCopy", 1},
    {far3::FSSF_SYSTEM, L"CopyOpened", 1},           {far3::FSSF_SYSTEM, L"CreateUppercaseFolders", 0},
    {far3::FSSF_SYSTEM, L"SaveHistory", 1},          {far3::FSSF_SYSTEM, L"SaveFoldersHistory", 1},
    {far3::FSSF_SYSTEM, L"SaveViewHistory", 1},      {far3::FSSF_SYSTEM, L"UseRegisteredTypes", 1},
    {far3::FSSF_SYSTEM, L"AutoSaveSetup", 0},        {far3::FSSF_SYSTEM, L"ScanSymlinks", 1},
    {far3::FSSF_SYSTEM, L"PluginMaxReadData", 0x20000},
    {far3::FSSF_PANEL, L"ShowHidden", 1},            {far3::FSSF_PANEL, L"Highlight", 1},
    {far3::FSSF_PANEL, L"AutoChangeFolder", 0},      {far3::FSSF_PANEL, L"SelectFolders", 0},
    {far3::FSSF_PANEL, L"ReverseSort", 1},           {far3::FSSF_PANEL, L"TotalInfo", 1},
    {far3::FSSF_PANEL, L"FreeInfo", 0},              {far3::FSSF_PANEL, L"Scrollbar", 0},
    {far3::FSSF_PANEL, L"ScreensNumber", 1},
    {far3::FSSF_PANELLAYOUT, L"ColumnTitles", 1},    {far3::FSSF_PANELLAYOUT, L"StatusLine", 1},
    {far3::FSSF_PANELLAYOUT, L"SortMode", 1},
    {far3::FSSF_SCREEN, L"Clock", 1},                {far3::FSSF_SCREEN, L"ViewerEditorClock", 1},
    {far3::FSSF_SCREEN, L"Mouse", 1},                {far3::FSSF_SCREEN, L"KeyBar", 1},
    {far3::FSSF_SCREEN, L"CopyShowTotal", 1},        {far3::FSSF_SCREEN, L"CopyTimeRule", 3},
    {far3::FSSF_SCREEN, L"CtrlPgUp", 1},             {far3::FSSF_SCREEN, L"DelShowTotal", 0},
    {far3::FSSF_INTERFACE, L"ShowMenuBar", 0},
    {far3::FSSF_CONFIRMATIONS, L"Copy", 1},          {far3::FSSF_CONFIRMATIONS, L"Move", 1},
    {far3::FSSF_CONFIRMATIONS, L"Drag", 1},          {far3::FSSF_CONFIRMATIONS, L"Delete", 1},
    {far3::FSSF_CONFIRMATIONS, L"DeleteFolder", 1},  {far3::FSSF_CONFIRMATIONS, L"Esc", 1},
    {far3::FSSF_CONFIRMATIONS, L"RemoveConnection", 1}, {far3::FSSF_CONFIRMATIONS, L"AllowReedit", 1},
    {far3::FSSF_CONFIRMATIONS, L"HistoryClear", 1},  {far3::FSSF_CONFIRMATIONS, L"Exit", 1},
    {far3::FSSF_CONFIRMATIONS, L"RO", 1},
    {far3::FSSF_ROOT, L"UpdateMode", 1},             {far3::FSSF_ROOT, L"SetHidden", 1},
    {far3::FSSF_ROOT, L"ROUpdate", 0},
    {far3::FSSF_DIALOG, L"EditHistory", 1},          {far3::FSSF_DIALOG, L"EditBlock", 0},
    {far3::FSSF_DIALOG, L"AutoComplete", 1},         {far3::FSSF_DIALOG, L"EULBsClear", 0},
    {far3::FSSF_DIALOG, L"DelRemovesBlocks", 1},
    {far3::FSSF_EDITOR, L"TabSize", 8},
};

const wchar_t kWordDiv[] = L"~!%^&*()+|{}:\"<>?`-=\\[];',./";

}  // namespace

SettingsStore::SettingsStore(SimHost&) {
  // The defaults go in through the ordinary setters, so they are plain values that can be
  // overwritten or removed. They are seeded only here: after Clear they do not come back by
  // themselves.
  for (const Seed& seed : kNumbers) SetNumber(seed.root, seed.name, seed.value);
  SetString(far3::FSSF_EDITOR, L"WordDiv", kWordDiv);
}

bool SettingsStore::KnownRoot(size_t root) {
  // Takes the root itself and the run of values from FSSF_CONFIRMATIONS to FSSF_PANELLAYOUT. The
  // range test depends on those two staying the lowest and highest of the run.
  return root == far3::FSSF_ROOT || (root >= far3::FSSF_CONFIRMATIONS && root <= far3::FSSF_PANELLAYOUT);
}

void SettingsStore::SetNumber(size_t root, const std::wstring& name, unsigned long long value) {
  SettingValue& v = m_Host[std::make_pair(root, name)];
  v.type = far3::FST_QWORD;
  v.number = value;
  // A name may change type, so the unused half is reset: a string value later set to the number 8
  // becomes FST_QWORD with no old text left. SetString zeroes the number for the same reason.
  v.text.clear();
}

void SettingsStore::SetString(size_t root, const std::wstring& name, const std::wstring& value) {
  SettingValue& v = m_Host[std::make_pair(root, name)];
  v.type = far3::FST_STRING;
  v.number = 0;
  v.text = value;
}

// Removing a name that is not there does nothing. SCTL_GET answers FALSE for a removed name.
void SettingsStore::Remove(size_t root, const std::wstring& name) { m_Host.erase(std::make_pair(root, name)); }

SettingsStore::Values& SettingsStore::ValuesOf(const Open& open) {
  // Plugin values are found by GUID, not by handle, so two handles of one plugin share them and
  // they outlast SCTL_FREE. The first access creates an empty map. GUID has no operator<, so its
  // text serves as the key.
  return open.host ? m_Host : m_PluginValues[GuidText(open.guid)];
}

intptr_t SettingsStore::Control(HANDLE hHandle, intptr_t Command, intptr_t Param1, void* Param2) {
  // Handled before the lookup below, because the caller has no handle yet and hHandle means
  // nothing for this command.
  if (Command == far3::SCTL_CREATE) {
    far3::FarSettingsCreate* create = static_cast<far3::FarSettingsCreate*>(Param2);
    if (!create || create->StructSize < sizeof(far3::FarSettingsCreate)) return FALSE;
    if (m_RefuseCreate) return FALSE;
    Open open;
    open.guid = create->Guid;
    open.host = SameGuid(create->Guid, GUID{});
    // Numbers only count up, the first being 0x5E770001. A freed handle is therefore not given out
    // again, and using it later fails at the lookup instead of reaching other settings.
    UINT_PTR handle = ++m_NextHandle;
    m_Handles[handle] = open;
    create->Handle = reinterpret_cast<HANDLE>(handle);
    return TRUE;
  }
  auto it = m_Handles.find(reinterpret_cast<UINT_PTR>(hHandle));
  if (it == m_Handles.end()) return FALSE;
  Open open = it->second;
  switch (Command) {
    case far3::SCTL_FREE:
      m_Handles.erase(it);
      return TRUE;
    case far3::SCTL_GET: {
      far3::FarSettingsItem* item = static_cast<far3::FarSettingsItem*>(Param2);
      if (!item || item->StructSize < sizeof(far3::FarSettingsItem) || !item->Name) return FALSE;
      // A host handle may name any root that KnownRoot accepts, a plugin handle only root 0.
      if (open.host ? !KnownRoot(item->Root) : item->Root != 0) return FALSE;
      Values& values = ValuesOf(open);
      auto v = values.find(std::make_pair(item->Root, std::wstring(item->Name)));
      if (v == values.end()) return FALSE;
      // The host's own values say their type; a plugin's are asked by type.
      if (open.host)
        item->Type = v->second.type;
      else if (v->second.type != item->Type)
        return FALSE;
      // For a string the caller gets a pointer into the stored text, not a copy. It holds until
      // that value is set again or removed; adding other values does not disturb it, since
      // std::map does not move its elements.
      if (v->second.type == far3::FST_QWORD)
        item->Number = v->second.number;
      else if (v->second.type == far3::FST_STRING)
        item->String = v->second.text.c_str();
      else
        return FALSE;
      return TRUE;
    }
    case far3::SCTL_SET: {
      const far3::FarSettingsItem* item = static_cast<const far3::FarSettingsItem*>(Param2);
      if (!item || item->StructSize < sizeof(far3::FarSettingsItem) || !item->Name) return FALSE;
      if (open.host || item->Root != 0) return FALSE;  // the host's own values are read-only here
      SettingValue& v = ValuesOf(open)[std::make_pair(item->Root, std::wstring(item->Name))];
      v.type = item->Type;
      if (item->Type == far3::FST_QWORD) v.number = item->Number;
      else if (item->Type == far3::FST_STRING && item->String) v.text = item->String;
      else return FALSE;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace simhost

/*
 * Answers the ACTL_ commands that plugins send, out of state held in HostConsole, and records
 * requests such as quit, progress or commit so that the getters can report them. Window commands
 * go to the host's HostWindows model instead. Control is the entry point for plugins. ACTL_SYNCHRO
 * only adds to a queue there, and nothing reaches a plugin from it until DeliverSynchroEvents is
 * called. That queue is what m_SynchroLock guards; the other members are used without it.
 */
#include "settings_advcontrol.h"

#include <cstring>

#include "editor_windows.h"
#include "sim_host.h"

namespace simhost {
namespace {

// A StructSize larger than T passes as well, so a record with extra trailing fields is accepted.
// The caller must set the size before the call; null fails.
template <typename T>
bool Sized(const T* record) {
  return record && record->StructSize >= sizeof(T);
}

// The console colours as Far 3 keeps 4-bit ones: opaque, index in the low
// nibble of each half.
far3::FarColor FourBit(int foreground, int background) {
  far3::FarColor color;
  // Clears the fields that are not set below. FourBit(5, 2) then gives a foreground of 0xFF000005
  // and a background of 0xFF000002.
  memset(&color, 0, sizeof(color));
  color.Flags = far3::FCF_FG_4BIT | far3::FCF_BG_4BIT;
  color.ForegroundColor = 0xFF000000u | (DWORD)foreground;
  color.BackgroundColor = 0xFF000000u | (DWORD)background;
  return color;
}

}  // namespace

// Entry i gets foreground i % 16 and background i / 16: entry 37 is 5 on 2, and the last one, 145,
// is 1 on 9. No pair repeats, because 146 is below 16 * 16.
HostConsole::HostConsole(SimHost& host) : m_Host(host) {
  InitializeCriticalSection(&m_SynchroLock);
  // A fixed pattern, so a test can tell every entry from its neighbours.
  for (size_t i = 0; i < kPaletteSize; ++i) m_Palette.push_back(FourBit((int)(i % 16), (int)((i / 16) % 16)));
}

HostConsole::~HostConsole() { DeleteCriticalSection(&m_SynchroLock); }

std::vector<void*> HostConsole::SynchroParams() const {
  EnterCriticalSection(&m_SynchroLock);
  std::vector<void*> params = m_Synchro;
  LeaveCriticalSection(&m_SynchroLock);
  return params;
}

size_t HostConsole::DeliverSynchroEvents() {
  size_t delivered = 0;
  for (;;) {
    // Taken one at a time: an event may ask for the next one.
    EnterCriticalSection(&m_SynchroLock);
    // m_SynchroDelivered is the index of the first request not taken yet. Requests are not erased,
    // since SynchroParams reports delivered ones too, so moving the index is what marks one as
    // taken. It moves before the plugin is called, so a nested delivery cannot hand out the same
    // request twice.
    bool pending = m_SynchroDelivered < m_Synchro.size();
    void* param = pending ? m_Synchro[m_SynchroDelivered] : nullptr;
    GUID from = pending ? m_SynchroFrom[m_SynchroDelivered] : GUID();
    if (pending) ++m_SynchroDelivered;
    // Released before the plugin runs, so other threads can queue requests meanwhile. Such a push
    // may reallocate the vectors, which is why param and from are copies.
    LeaveCriticalSection(&m_SynchroLock);
    if (!pending) return delivered;
    for (const std::unique_ptr<HostedPlugin>& plugin : m_Host.Plugins()) {
      if (!plugin->Loaded() || !plugin->started || plugin->exited || !SameGuid(plugin->guid, from)) continue;
      far3::ProcessSynchroEventInfo event = {sizeof(event), far3::SE_COMMONSYNCHRO, param};
      bool found = false;
      plugin->Call("ProcessSynchroEventW", &event, &found);
      // A plugin without the export still uses up its request, but the request is not counted.
      if (found) ++delivered;
      break;
    }
  }
}

intptr_t HostConsole::WindowInfo(far3::WindowInfo* info) {
  if (!Sized(info)) return FALSE;
  HostWindows& windows = m_Host.Model<HostWindows>();
  windows.DropClosed();
  // A Pos of -1 asks for the current window; the position found is written back below, so the
  // caller learns which one it was.
  intptr_t pos = info->Pos == -1 ? windows.CurrentPos() : info->Pos;
  const HostWindow* window = windows.At(pos);
  if (!window) return FALSE;
  std::wstring typeName = HostWindows::TypeName(window->type);
  std::wstring name = windows.Name(*window);
  // Each name is copied when a buffer and its size are given, else its
  // size (with the terminator) is reported.
  if (info->TypeName && info->TypeNameSize > 0) {
    // One place is kept for the terminator: with a size of 5, a name of 10 characters is cut to 4
    // and the zero.
    size_t n = typeName.size() < (size_t)info->TypeNameSize - 1 ? typeName.size() : (size_t)info->TypeNameSize - 1;
    memcpy(info->TypeName, typeName.c_str(), n * sizeof(wchar_t));
    info->TypeName[n] = 0;
  } else {
    info->TypeNameSize = (intptr_t)typeName.size() + 1;
  }
  if (info->Name && info->NameSize > 0) {
    size_t n = name.size() < (size_t)info->NameSize - 1 ? name.size() : (size_t)info->NameSize - 1;
    memcpy(info->Name, name.c_str(), n * sizeof(wchar_t));
    info->Name[n] = 0;
  } else {
    info->NameSize = (intptr_t)name.size() + 1;
  }
  info->Pos = pos;
  info->Type = window->type;
  info->Id = window->Id();
  bool modified = window->editor && window->editor->Modified();
  info->Flags = (modified ? far3::WIF_MODIFIED : 0) | (pos == windows.CurrentPos() ? far3::WIF_CURRENT : 0);
  return TRUE;
}

intptr_t HostConsole::Control(const GUID* PluginId, intptr_t Command, intptr_t Param1, void* Param2) {
  switch (Command) {
    case far3::ACTL_GETFARMANAGERVERSION: {
      far3::VersionInfo* version = static_cast<far3::VersionInfo*>(Param2);
      if (version) *version = m_Version;
      return TRUE;
    }
    case far3::ACTL_WAITKEY: {
      const INPUT_RECORD* key = static_cast<const INPUT_RECORD*>(Param2);
      m_Waited = true;
      // A null record means any key will do. m_KeyWaitedFor then keeps its earlier value, so check
      // WaitedForAnyKey before reading it. The call returns at once; no key is really awaited.
      m_WaitedAny = key == nullptr;
      if (key) m_KeyWaitedFor = *key;
      return TRUE;
    }
    case far3::ACTL_GETCOLOR: {
      far3::FarColor* color = static_cast<far3::FarColor*>(Param2);
      if (!color || Param1 < 0 || Param1 >= (intptr_t)kPaletteSize) return FALSE;
      *color = m_Palette[(size_t)Param1];
      return TRUE;
    }
    case far3::ACTL_GETARRAYCOLOR: {
      far3::FarColor* colors = static_cast<far3::FarColor*>(Param2);
      if (colors && Param1 > 0) {
        // Clamps the copy to the palette. The answer is the palette size whatever Param1 is, so a
        // caller can pass null first to learn how many entries to allocate.
        size_t n = (size_t)Param1 < kPaletteSize ? (size_t)Param1 : kPaletteSize;
        for (size_t i = 0; i < n; ++i) colors[i] = m_Palette[i];
      }
      return (intptr_t)kPaletteSize;
    }
    case far3::ACTL_SETARRAYCOLOR: {
      const far3::FarSetColors* set = static_cast<const far3::FarSetColors*>(Param2);
      if (!Sized(set) || !set->Colors) return FALSE;
      // The start is tested first so that the unsigned subtraction cannot wrap. From index 140
      // there is room for 146 - 140 = 6 colours; a request for 7 is refused before any entry
      // changes.
      if (set->StartIndex > kPaletteSize || set->ColorsCount > kPaletteSize - set->StartIndex) return FALSE;
      for (size_t i = 0; i < set->ColorsCount; ++i) m_Palette[set->StartIndex + i] = set->Colors[i];
      if (set->Flags & far3::FSETCLR_REDRAW) ++m_Redraws;
      return TRUE;
    }
    case far3::ACTL_GETWINDOWINFO:
      return WindowInfo(static_cast<far3::WindowInfo*>(Param2));
    case far3::ACTL_GETWINDOWCOUNT: {
      HostWindows& windows = m_Host.Model<HostWindows>();
      windows.DropClosed();
      return (intptr_t)windows.Count();
    }
    case far3::ACTL_SETCURRENTWINDOW:
      return m_Host.Model<HostWindows>().SetCurrent(Param1) ? TRUE : FALSE;
    case far3::ACTL_COMMIT:
      ++m_Commits;
      return TRUE;
    case far3::ACTL_GETFARHWND:
      return 0x000FA2;
    case far3::ACTL_REDRAWALL:
      ++m_Redraws;
      return TRUE;
    case far3::ACTL_SYNCHRO:
      // Far 3 queues the request for the plugin that asked.
      if (!PluginId) return FALSE;
      EnterCriticalSection(&m_SynchroLock);
      m_Synchro.push_back(Param2);
      // Pushed under the same lock as its parameter, so one index names the same request in both
      // vectors.
      m_SynchroFrom.push_back(*PluginId);
      LeaveCriticalSection(&m_SynchroLock);
      return TRUE;
    case far3::ACTL_SETPROGRESSSTATE:
      m_ProgressState = Param1;
      return TRUE;
    case far3::ACTL_SETPROGRESSVALUE: {
      const far3::ProgressValue* value = static_cast<const far3::ProgressValue*>(Param2);
      if (!Sized(value)) return FALSE;
      m_Progress = *value;
      m_HasProgress = true;
      return TRUE;
    }
    case far3::ACTL_QUIT:
      // Only noted: the plugins stay loaded until the host unloads them.
      m_Quit = true;
      m_QuitCode = Param1;
      return TRUE;
    case far3::ACTL_GETFARRECT: {
      SMALL_RECT* rect = static_cast<SMALL_RECT*>(Param2);
      if (!rect) return FALSE;
      rect->Left = 0;
      rect->Top = 0;
      // Edges are inclusive, so 0 to 79 and 0 to 24 make a console of 80 by 25.
      rect->Right = 79;
      rect->Bottom = 24;
      return TRUE;
    }
    case far3::ACTL_GETCURSORPOS: {
      COORD* pos = static_cast<COORD*>(Param2);
      if (!pos) return FALSE;
      *pos = m_Cursor;
      return TRUE;
    }
    case far3::ACTL_SETCURSORPOS: {
      const COORD* pos = static_cast<const COORD*>(Param2);
      if (!pos) return FALSE;
      m_Cursor = *pos;
      return TRUE;
    }
    default:
      return 0;
  }
}

}  // namespace simhost

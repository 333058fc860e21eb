// Host calls told for a person: what Far 3 would show or do for each call
// the plugin made ("Message box ... -> the user chose [No]"), texts instead
// of pointers, flag and command names instead of numbers. Used by the
// kxhost demo and the kestrix tool.
#pragma once

#include <string>

#include "host_call.h"

namespace simhost {

// One line for the call. Services without a story of their own are shown
// as Describe() shows them, without the pointer-valued arguments.
std::wstring CallStory(const HostCall& call);

// A story for one more service. Call it before the report is printed, from
// code that is linked in anyway (a static initialiser in an otherwise
// unreferenced file of the static library would be dropped), e.g. at the
// start of a kxhost command:
//   RegisterCallStory("PanelControl", &PanelControlStory);
typedef std::wstring (*CallStoryFunction)(const HostCall& call);
bool RegisterCallStory(const char* service, CallStoryFunction story);

// "OPEN_PLUGINSMENU", "OPEN_EDITOR", ...; the number for an unknown kind.
std::wstring OpenFromName(int from);

// "DM_SETCHECK", "DN_BTNCLICK", "DM_USER+3"; the number for an unknown one.
std::wstring DialogMessageText(long long msg);

// "FMSG_WARNING|FMSG_MB_YESNO"; "0" for none.
std::wstring MessageFlagsText(unsigned long long flags);

}  // namespace simhost

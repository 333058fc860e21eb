// Far Manager 3 plugin API (build 3000), 32-bit: the two service tables the
// host hands to SetStartupInfoW (PluginStartupInfo, FarStandardFunctions)
// and the function types of their members.
#pragma once

#include "api/far3_base.h"
#include "api/far3_commands.h"

namespace far3 {

// Dialog procedure of a host dialog; also the shape of SendDlgMessage and
// DefDlgProc.
typedef intptr_t(WINAPI* FARWINDOWPROC)(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2);

// Callback of FarRecursiveSearch: return FALSE to stop the search.
typedef int(WINAPI* FRSUSERFUNC)(const struct PluginPanelItem* FData, const wchar_t* FullName,
                                 void* Param);

// Callback of a macro added with MCTL_ADDMACRO.
typedef intptr_t(WINAPI* FARMACROCALLBACK)(void* Id, FARADDKEYMACROFLAGS Flags);

// ---------------------------------------------------------------------------
// PluginStartupInfo members
// ---------------------------------------------------------------------------
typedef intptr_t(WINAPI* FARAPIMENU)(const GUID* PluginId, const GUID* Id, intptr_t X, intptr_t Y,
                                     intptr_t MaxHeight, FARMENUFLAGS Flags, const wchar_t* Title,
                                     const wchar_t* Bottom, const wchar_t* HelpTopic,
                                     const struct FarKey* BreakKeys, intptr_t* BreakCode,
                                     const struct FarMenuItem* Item, size_t ItemsNumber);
// Items is an array of ItemsNumber strings: the title first, then the text lines, and the button
// captions in the last ButtonsNumber places. With ItemsNumber 4 and ButtonsNumber 1 that makes a
// title, two lines of text and one button. The result is the index of the chosen button, or -1
// when the user cancels.
typedef intptr_t(WINAPI* FARAPIMESSAGE)(const GUID* PluginId, const GUID* Id, FARMESSAGEFLAGS Flags,
                                        const wchar_t* HelpTopic, const wchar_t* const* Items,
                                        size_t ItemsNumber, intptr_t ButtonsNumber);
// The returned text belongs to the host, so callers must neither modify nor free it. MsgId is the
// position of the string in the plugin's language file, which ties the order of the plugin's
// message constants to the order of the lines there.
typedef const wchar_t*(WINAPI* FARAPIGETMSG)(const GUID* PluginId, intptr_t MsgId);
// First of the command-style services: Command decides how Param1 and Param2 are read and what the
// result means. Param2 is untyped, so the compiler can't catch a structure that doesn't fit the
// command.
typedef intptr_t(WINAPI* FARAPIPANELCONTROL)(HANDLE hPanel, enum FILE_CONTROL_COMMANDS Command,
                                             intptr_t Param1, void* Param2);
// Pairs with FARAPIRESTORESCREEN: the handle returned here stands for the saved rectangle and is
// handed back there to redraw it. Restoring uses the handle up, so it must not be passed a second
// time.
typedef HANDLE(WINAPI* FARAPISAVESCREEN)(intptr_t X1, intptr_t Y1, intptr_t X2, intptr_t Y2);
typedef void(WINAPI* FARAPIRESTORESCREEN)(HANDLE hScreen);
// The host allocates the item array and stores its address and length through the two out
// parameters. Keep both: FARAPIFREEDIRLIST needs the same pointer and count to release the array,
// and the plugin's own heap functions must not be used on it.
typedef intptr_t(WINAPI* FARAPIGETDIRLIST)(const wchar_t* Dir, struct PluginPanelItem** pPanelItem,
                                           size_t* pItemsNumber);
// Counterpart of FARAPIGETDIRLIST for a directory inside a plugin panel. Its result has to go to
// FARAPIFREEPLUGINDIRLIST, which takes the panel handle as well, and not to FARAPIFREEDIRLIST.
typedef intptr_t(WINAPI* FARAPIGETPLUGINDIRLIST)(const GUID* PluginId, HANDLE hPanel,
                                                 const wchar_t* Dir,
                                                 struct PluginPanelItem** pPanelItem,
                                                 size_t* pItemsNumber);
typedef void(WINAPI* FARAPIFREEDIRLIST)(struct PluginPanelItem* PanelItem, size_t nItemsNumber);
typedef void(WINAPI* FARAPIFREEPLUGINDIRLIST)(HANDLE hPanel, struct PluginPanelItem* PanelItem,
                                              size_t nItemsNumber);
typedef intptr_t(WINAPI* FARAPIVIEWER)(const wchar_t* FileName, const wchar_t* Title, intptr_t X1,
                                       intptr_t Y1, intptr_t X2, intptr_t Y2, VIEWER_FLAGS Flags,
                                       uintptr_t CodePage);
// Has the parameters of FARAPIVIEWER with StartLine and StartChar inserted before CodePage. The
// two types are therefore not interchangeable, even though the first seven arguments line up.
typedef intptr_t(WINAPI* FARAPIEDITOR)(const wchar_t* FileName, const wchar_t* Title, intptr_t X1,
                                       intptr_t Y1, intptr_t X2, intptr_t Y2, EDITOR_FLAGS Flags,
                                       intptr_t StartLine, intptr_t StartChar, uintptr_t CodePage);
typedef void(WINAPI* FARAPITEXT)(intptr_t X, intptr_t Y, const struct FarColor* Color,
                                 const wchar_t* Str);
// EditorID selects the editor instance the command works on; -1 stands for the current one. Param1
// and Param2 depend on Command, as they do for the panel service.
typedef intptr_t(WINAPI* FARAPIEDITORCONTROL)(intptr_t EditorID, enum EDITOR_CONTROL_COMMANDS Command,
                                              intptr_t Param1, void* Param2);
typedef BOOL(WINAPI* FARAPISHOWHELP)(const wchar_t* ModuleName, const wchar_t* Topic,
                                     FARHELPFLAGS Flags);
// Takes the plugin's GUID where the panel and dialog services take a handle, because these
// commands address the host as a whole and not one object.
typedef intptr_t(WINAPI* FARAPIADVCONTROL)(const GUID* PluginId,
                                           enum ADVANCED_CONTROL_COMMANDS Command, intptr_t Param1,
                                           void* Param2);
// DestText is a buffer owned by the caller and DestSize its capacity in wchar_t, terminator
// included, not in bytes. For wchar_t buf[260] pass 260, not sizeof(buf), which is 520 on Windows
// and would let the host write past the end.
typedef intptr_t(WINAPI* FARAPIINPUTBOX)(const GUID* PluginId, const GUID* Id, const wchar_t* Title,
                                         const wchar_t* SubTitle, const wchar_t* HistoryName,
                                         const wchar_t* SrcText, wchar_t* DestText, size_t DestSize,
                                         const wchar_t* HelpTopic, INPUTBOXFLAGS Flags);
// Color serves both ways: it supplies the colour shown at the start and receives the user's
// choice, so it must be initialised before the call.
typedef BOOL(WINAPI* FARAPICOLORDIALOG)(const GUID* PluginId, COLORDIALOGFLAGS Flags,
                                        struct FarColor* Color);
// First step of a dialog's life: create it here, run it with FARAPIDIALOGRUN, read the controls
// through messages, then release it with FARAPIDIALOGFREE. Failure is reported as
// INVALID_HANDLE_VALUE, not as null, so a plain null test misses it. Param is the plugin's own
// value, passed on to DlgProc when the dialog is initialised.
typedef HANDLE(WINAPI* FARAPIDIALOGINIT)(const GUID* PluginId, const GUID* Id, intptr_t X1,
                                         intptr_t Y1, intptr_t X2, intptr_t Y2,
                                         const wchar_t* HelpTopic, const struct FarDialogItem* Item,
                                         size_t ItemsNumber, intptr_t Reserved,
                                         FARDIALOGFLAGS Flags, FARWINDOWPROC DlgProc, void* Param);
// Blocks until the dialog closes and returns the index of the item that closed it, or -1 on
// cancel. The handle stays valid afterwards, which is what allows the controls to be read before
// FARAPIDIALOGFREE.
typedef intptr_t(WINAPI* FARAPIDIALOGRUN)(HANDLE hDlg);
typedef void(WINAPI* FARAPIDIALOGFREE)(HANDLE hDlg);
typedef intptr_t(WINAPI* FARAPISENDDLGMESSAGE)(HANDLE hDlg, intptr_t Msg, intptr_t Param1,
                                               void* Param2);
// Same signature as FARWINDOWPROC, so a dialog procedure can forward its four arguments unchanged
// for messages it doesn't handle. Without that forwarding the dialog loses its default behaviour
// for them.
typedef intptr_t(WINAPI* FARAPIDEFDLGPROC)(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2);
typedef intptr_t(WINAPI* FARAPIVIEWERCONTROL)(intptr_t ViewerID, enum VIEWER_CONTROL_COMMANDS Command,
                                              intptr_t Param1, void* Param2);
typedef intptr_t(WINAPI* FARAPIPLUGINSCONTROL)(HANDLE hHandle,
                                               enum FAR_PLUGINS_CONTROL_COMMANDS Command,
                                               intptr_t Param1, void* Param2);
// Handle-based like the regular expression and settings services: a create command yields a
// handle, the later commands take it as hHandle, and a free command ends its use.
typedef intptr_t(WINAPI* FARAPIFILEFILTERCONTROL)(HANDLE hHandle,
                                                  enum FAR_FILE_FILTER_CONTROL_COMMANDS Command,
                                                  intptr_t Param1, void* Param2);
typedef intptr_t(WINAPI* FARAPIREGEXPCONTROL)(HANDLE hHandle,
                                              enum FAR_REGEXP_CONTROL_COMMANDS Command,
                                              intptr_t Param1, void* Param2);
typedef intptr_t(WINAPI* FARAPIMACROCONTROL)(const GUID* PluginId,
                                             enum FAR_MACRO_CONTROL_COMMANDS Command,
                                             intptr_t Param1, void* Param2);
// Entry point for the structures in far3_settings.h. SCTL_CREATE has no object to work on yet, so
// it is called with INVALID_HANDLE_VALUE and returns the real handle in FarSettingsCreate.Handle;
// that handle is then hHandle for reading, writing and enumerating until SCTL_FREE.
typedef intptr_t(WINAPI* FARAPISETTINGSCONTROL)(HANDLE hHandle,
                                                enum FAR_SETTINGS_CONTROL_COMMANDS Command,
                                                intptr_t Param1, void* Param2);

// Private services of the macro engine and of the archive plugin.
typedef intptr_t(WINAPI* FARAPICALLFAR)(intptr_t CheckCode, struct FarMacroCall* Data);
// This and the next six types have the parameter lists and calling convention of the Win32
// wide-character functions of similar name, so a pointer to the system function fits the same
// slot.
typedef HANDLE(WINAPI* FARAPICREATEFILE)(const wchar_t* Object, DWORD DesiredAccess, DWORD ShareMode,
                                         LPSECURITY_ATTRIBUTES SecurityAttributes,
                                         DWORD CreationDistribution, DWORD FlagsAndAttributes,
                                         HANDLE TemplateFile);
typedef DWORD(WINAPI* FARAPIGETFILEATTRIBUTES)(const wchar_t* FileName);
typedef BOOL(WINAPI* FARAPISETFILEATTRIBUTES)(const wchar_t* FileName, DWORD dwFileAttributes);
typedef BOOL(WINAPI* FARAPIMOVEFILEEX)(const wchar_t* ExistingFileName, const wchar_t* NewFileName,
                                       DWORD dwFlags);
typedef BOOL(WINAPI* FARAPIDELETEFILE)(const wchar_t* FileName);
typedef BOOL(WINAPI* FARAPIREMOVEDIRECTORY)(const wchar_t* DirName);
typedef BOOL(WINAPI* FARAPICREATEDIRECTORY)(const wchar_t* PathName,
                                            LPSECURITY_ATTRIBUTES lpSecurityAttributes);

// Private file services the host gives its archive plugin. The member names
// are <windows.h> macros too; like GetCurrentDirectory below they are renamed
// consistently (CreateFileW under UNICODE), which leaves the layout as is.
struct ArclitePrivateInfo {
  // Guards against a shorter table: a member may be used only if StructSize reaches past its end.
  // DeleteFile, at offset 20, needs a StructSize of at least 24.
  size_t StructSize;
  FARAPICREATEFILE CreateFile;
  FARAPIGETFILEATTRIBUTES GetFileAttributes;
  FARAPISETFILEATTRIBUTES SetFileAttributes;
  FARAPIMOVEFILEEX MoveFileEx;
  FARAPIDELETEFILE DeleteFile;
  FARAPIREMOVEDIRECTORY RemoveDirectory;
  FARAPICREATEDIRECTORY CreateDirectory;
};
// One size field and seven function pointers of 4 bytes make 8 * 4 = 32.
static_assert(sizeof(ArclitePrivateInfo) == 32, "ArclitePrivateInfo");
static_assert(offsetof(ArclitePrivateInfo, StructSize) == 0, "ArclitePrivateInfo.StructSize");
static_assert(offsetof(ArclitePrivateInfo, CreateFile) == 4, "ArclitePrivateInfo.CreateFile");
static_assert(offsetof(ArclitePrivateInfo, GetFileAttributes) == 8, "ArclitePrivateInfo.GetFileAttributes");
static_assert(offsetof(ArclitePrivateInfo, SetFileAttributes) == 12, "ArclitePrivateInfo.SetFileAttributes");
static_assert(offsetof(ArclitePrivateInfo, MoveFileEx) == 16, "ArclitePrivateInfo.MoveFileEx");
static_assert(offsetof(ArclitePrivateInfo, DeleteFile) == 20, "ArclitePrivateInfo.DeleteFile");
static_assert(offsetof(ArclitePrivateInfo, RemoveDirectory) == 24, "ArclitePrivateInfo.RemoveDirectory");
static_assert(offsetof(ArclitePrivateInfo, CreateDirectory) == 28, "ArclitePrivateInfo.CreateDirectory");

// ---------------------------------------------------------------------------
// FarStandardFunctions members
// ---------------------------------------------------------------------------
// FarRecursiveSearch flags.
constexpr FRSMODE FRS_NONE = 0;
// Independent bits, combined with |. FRS_RETUPDIR | FRS_RECUR is 3, and each can still be tested
// on its own with &.
constexpr FRSMODE FRS_RETUPDIR = 0x0000000000000001ULL;
constexpr FRSMODE FRS_RECUR = 0x0000000000000002ULL;
constexpr FRSMODE FRS_SCANSYMLINK = 0x0000000000000004ULL;

// MkLink flags (the link type is a separate argument).
constexpr MKLINK_FLAGS MLF_NONE = 0;
// The two options occupy bits 16 and 17, clear of the low 16 bits; both together give 0x30000.
constexpr MKLINK_FLAGS MLF_SHOWERRMSG = 0x0000000000010000ULL;
constexpr MKLINK_FLAGS MLF_DONOTUPDATEPANEL = 0x0000000000020000ULL;

// ProcessName: the operation in bits 16..17, options above.
constexpr PROCESSNAME_FLAGS PN_CMPNAME = 0x0000000000000000ULL;
// The four operations are numbers in a two-bit field, not flags to combine: PN_CMPNAMELIST |
// PN_GENERATENAME gives 0x30000, which is PN_CHECKMASK. To find the operation, mask with 0x30000
// and compare; PN_CMPNAME is 0 and can't be detected with & at all.
constexpr PROCESSNAME_FLAGS PN_CMPNAMELIST = 0x0000000000010000ULL;
constexpr PROCESSNAME_FLAGS PN_GENERATENAME = 0x0000000000020000ULL;
constexpr PROCESSNAME_FLAGS PN_CHECKMASK = 0x0000000000030000ULL;
// Bits 24 and 25 lie outside the operation field, so these may be added to an operation.
// PN_CMPNAMELIST | PN_SKIPPATH is 0x01010000, and masking with 0x30000 still yields
// PN_CMPNAMELIST.
constexpr PROCESSNAME_FLAGS PN_SKIPPATH = 0x0000000001000000ULL;
constexpr PROCESSNAME_FLAGS PN_SHOWERRORMESSAGE = 0x0000000002000000ULL;

typedef int(WINAPI* FARSTDATOI)(const wchar_t* s);
typedef __int64(WINAPI* FARSTDATOI64)(const wchar_t* s);
// There is no size argument, so the caller must provide room for the longest result. In radix 2 an
// int can take 32 digits plus the terminator, 33 wchar_t.
typedef wchar_t*(WINAPI* FARSTDITOA)(int value, wchar_t* string, int radix);
// As for the int version, but 64 binary digits and the terminator call for 65 wchar_t.
typedef wchar_t*(WINAPI* FARSTDITOA64)(__int64 value, wchar_t* string, int radix);
// WINAPIV is __cdecl, unlike the __stdcall WINAPI used for the fixed-argument types. With a
// variable argument list just the caller knows how much to take off the stack, so changing this to
// WINAPI would break the calls. Buffer has no stated capacity; FARSTDSNPRINTF takes one.
typedef int(WINAPIV* FARSTDSPRINTF)(wchar_t* Buffer, const wchar_t* Format, ...);
typedef int(WINAPIV* FARSTDSSCANF)(const wchar_t* Buffer, const wchar_t* Format, ...);
// The comparison callback is __stdcall and gets userparam as a third argument, so a comparator
// written for the C library's qsort doesn't fit. A cast would silence the compiler and unbalance
// the stack on a 32-bit build. userparam lets the callback reach its context without globals.
typedef void(WINAPI* FARSTDQSORT)(void* base, size_t nelem, size_t width,
                                  int(WINAPI* fcmp)(const void*, const void*, void* userparam),
                                  void* userparam);
// The array must already be in the order that fcmp defines, normally by sorting it with the same
// callback and userparam; otherwise existing elements may be missed. The result points into base,
// or is null if nothing matches.
typedef void*(WINAPI* FARSTDBSEARCH)(const void* key, const void* base, size_t nelem, size_t width,
                                     int(WINAPI* fcmp)(const void*, const void*, void* userparam),
                                     void* userparam);
// Sizebuf counts wchar_t, not bytes, and comes between the buffer and the format, so a call can't
// be switched from FARSTDSPRINTF by changing the name alone.
typedef int(WINAPIV* FARSTDSNPRINTF)(wchar_t* Buffer, size_t Sizebuf, const wchar_t* Format, ...);
typedef int(WINAPI* FARSTDLOCALISLOWER)(wchar_t Ch);
typedef int(WINAPI* FARSTDLOCALISUPPER)(wchar_t Ch);
typedef int(WINAPI* FARSTDLOCALISALPHA)(wchar_t Ch);
typedef int(WINAPI* FARSTDLOCALISALPHANUM)(wchar_t Ch);
typedef wchar_t(WINAPI* FARSTDLOCALUPPER)(wchar_t LowerChar);
typedef wchar_t(WINAPI* FARSTDLOCALLOWER)(wchar_t UpperChar);
// Converts in place over an explicit Length in characters, so it suits part of a string or a
// buffer without a terminator. The Strupr and Strlwr types below take no length and depend on the
// terminating null.
typedef void(WINAPI* FARSTDLOCALUPPERBUF)(wchar_t* Buf, intptr_t Length);
typedef void(WINAPI* FARSTDLOCALLOWERBUF)(wchar_t* Buf, intptr_t Length);
typedef void(WINAPI* FARSTDLOCALSTRUPR)(wchar_t* s1);
typedef void(WINAPI* FARSTDLOCALSTRLWR)(wchar_t* s1);
// Follows the C convention: negative, zero or positive for less, equal or greater. Zero means
// equal, so the result must not be used directly as a "matches" condition.
typedef int(WINAPI* FARSTDLOCALSTRICMP)(const wchar_t* s1, const wchar_t* s2);
typedef int(WINAPI* FARSTDLOCALSTRNICMP)(const wchar_t* s1, const wchar_t* s2, intptr_t n);
// Str is edited in place, as it is by the trimming, truncating and quoting types that follow.
// Passing a string literal, or text shared with other code, is therefore wrong; copy it to a
// writable buffer first.
typedef void(WINAPI* FARSTDUNQUOTE)(wchar_t* Str);
typedef wchar_t*(WINAPI* FARSTDLTRIM)(wchar_t* Str);
typedef wchar_t*(WINAPI* FARSTDRTRIM)(wchar_t* Str);
typedef wchar_t*(WINAPI* FARSTDTRIM)(wchar_t* Str);
// MaxLength is the length wanted after shortening, in characters, not the capacity of the buffer.
typedef wchar_t*(WINAPI* FARSTDTRUNCSTR)(wchar_t* Str, intptr_t MaxLength);
typedef wchar_t*(WINAPI* FARSTDTRUNCPATHSTR)(wchar_t* Str, intptr_t MaxLength);
// Adding quotes lengthens the text by two characters, and no capacity is passed, so the buffer
// needs that spare room. The 9 characters of "my folder" become 11, which takes 12 wchar_t with
// the terminator.
typedef wchar_t*(WINAPI* FARSTDQUOTESPACEONLY)(wchar_t* Str);
// Returns a pointer into Path itself, not a copy: for "C:\dir\a.txt" it points at the "a" after
// the last backslash. It must not be freed and is valid just as long as Path is.
typedef const wchar_t*(WINAPI* FARSTDPOINTTONAME)(const wchar_t* Path);
typedef size_t(WINAPI* FARSTDGETPATHROOT)(const wchar_t* Path, wchar_t* Root, size_t DestSize);
// May append one backslash in place, so the buffer needs room for one character more than the path
// and its terminator. The missing size argument means the host can't check this.
typedef BOOL(WINAPI* FARSTDADDENDSLASH)(wchar_t* Path);
typedef BOOL(WINAPI* FARSTDCOPYTOCLIPBOARD)(enum FARCLIPBOARD_TYPE Type, const wchar_t* Data);
// Size is the capacity of Data in wchar_t and the result is the size the text needs, so a first
// call with a null buffer can find out how much to allocate.
typedef size_t(WINAPI* FARSTDPASTEFROMCLIPBOARD)(enum FARCLIPBOARD_TYPE Type, wchar_t* Data,
                                                 size_t Size);
typedef size_t(WINAPI* FARSTDINPUTRECORDTOKEYNAME)(const INPUT_RECORD* Key, wchar_t* KeyText,
                                                   size_t Size);
// Inverse of FARSTDINPUTRECORDTOKEYNAME: parses a key name into an INPUT_RECORD. Check the BOOL
// before using Key, since a name that isn't recognised gives no usable record.
typedef BOOL(WINAPI* FARSTDKEYNAMETOINPUTRECORD)(const wchar_t* Name, INPUT_RECORD* Key);
// Works in place on the characters between StartPos and EndPos, which lets a caller convert just a
// selection and leave the rest of Line alone.
typedef wchar_t*(WINAPI* FARSTDXLAT)(wchar_t* Line, intptr_t StartPos, intptr_t EndPos,
                                     XLAT_FLAGS Flags);
typedef size_t(WINAPI* FARSTDGETFILEOWNER)(const wchar_t* Computer, const wchar_t* Name,
                                           wchar_t* Owner, size_t Size);
typedef size_t(WINAPI* FARSTDGETNUMBEROFLINKS)(const wchar_t* Name);
// The search returns nothing itself. Matches reach Func one by one, and Param is handed to it
// unchanged, so counts, lists or error states have to be collected through Param.
typedef void(WINAPI* FARSTDRECURSIVESEARCH)(const wchar_t* InitDir, const wchar_t* Mask,
                                            FRSUSERFUNC Func, FRSMODE Flags, void* Param);
typedef size_t(WINAPI* FARSTDMKTEMP)(wchar_t* Dest, size_t DestSize, const wchar_t* Prefix);
// param2 is not const because its role depends on the operation: the comparing operations read a
// name from it, while PN_GENERATENAME writes the generated name there. size is the capacity for
// that write, in wchar_t.
typedef size_t(WINAPI* FARSTDPROCESSNAME)(const wchar_t* param1, wchar_t* param2, size_t size,
                                          PROCESSNAME_FLAGS flags);
typedef BOOL(WINAPI* FARSTDMKLINK)(const wchar_t* Src, const wchar_t* Dest, enum LINK_TYPE Type,
                                   MKLINK_FLAGS Flags);
// Src is left untouched and the converted path goes to Dest. The result is the size required, so
// comparing it with DestSize shows whether the buffer was large enough.
typedef size_t(WINAPI* FARCONVERTPATH)(enum CONVERTPATHMODES Mode, const wchar_t* Src,
                                       wchar_t* Dest, size_t DestSize);
typedef size_t(WINAPI* FARGETREPARSEPOINTINFO)(const wchar_t* Src, wchar_t* Dest, size_t DestSize);
// Size comes before the buffer here, as in the Win32 function of that name, whereas the
// neighbouring types put the buffer first.
typedef size_t(WINAPI* FARGETCURRENTDIRECTORY)(size_t Size, wchar_t* Buffer);
typedef size_t(WINAPI* FARFORMATFILESIZE)(unsigned __int64 Size, intptr_t Width,
                                          FARFORMATFILESIZEFLAGS Flags, wchar_t* Dest,
                                          size_t DestSize);

// Some member names (GetCurrentDirectory in this table, DefDlgProc in
// PluginStartupInfo) are also <windows.h> macros; the macro renames the
// member and every use of it alike, so the layout is unaffected.
struct FarStandardFunctions {
  // Tells how much of the table the host filled in. Members near the end are the ones a shorter
  // table would lack, so compare this with the needed offset before relying on them.
  size_t StructSize;

  // From here on position is the contract: the host fills slots by offset, not by name. Inserting,
  // removing or reordering a member makes every later call go through the wrong pointer, with a
  // wrong signature and stack cleanup.
  FARSTDATOI atoi;
  FARSTDATOI64 atoi64;
  FARSTDITOA itoa;
  FARSTDITOA64 itoa64;
  FARSTDSPRINTF sprintf;
  FARSTDSSCANF sscanf;
  FARSTDQSORT qsort;
  FARSTDBSEARCH bsearch;
  // One of the three __cdecl slots, with sprintf and sscanf; the other function slots in this
  // table are __stdcall.
  FARSTDSNPRINTF snprintf;

  FARSTDLOCALISLOWER LIsLower;
  FARSTDLOCALISUPPER LIsUpper;
  FARSTDLOCALISALPHA LIsAlpha;
  FARSTDLOCALISALPHANUM LIsAlphanum;
  FARSTDLOCALUPPER LUpper;
  FARSTDLOCALLOWER LLower;
  FARSTDLOCALUPPERBUF LUpperBuf;
  FARSTDLOCALLOWERBUF LLowerBuf;
  FARSTDLOCALSTRUPR LStrupr;
  FARSTDLOCALSTRLWR LStrlwr;
  FARSTDLOCALSTRICMP LStricmp;
  FARSTDLOCALSTRNICMP LStrnicmp;

  FARSTDUNQUOTE Unquote;
  FARSTDLTRIM LTrim;
  FARSTDRTRIM RTrim;
  FARSTDTRIM Trim;
  FARSTDTRUNCSTR TruncStr;
  FARSTDTRUNCPATHSTR TruncPathStr;
  FARSTDQUOTESPACEONLY QuoteSpaceOnly;
  FARSTDPOINTTONAME PointToName;
  FARSTDGETPATHROOT GetPathRoot;
  FARSTDADDENDSLASH AddEndSlash;
  FARSTDCOPYTOCLIPBOARD CopyToClipboard;
  FARSTDPASTEFROMCLIPBOARD PasteFromClipboard;
  FARSTDINPUTRECORDTOKEYNAME FarInputRecordToName;
  FARSTDKEYNAMETOINPUTRECORD FarNameToInputRecord;
  FARSTDXLAT XLat;
  FARSTDGETFILEOWNER GetFileOwner;
  FARSTDGETNUMBEROFLINKS GetNumberOfLinks;
  FARSTDRECURSIVESEARCH FarRecursiveSearch;
  FARSTDMKTEMP MkTemp;
  FARSTDPROCESSNAME ProcessName;
  FARSTDMKLINK MkLink;
  FARCONVERTPATH ConvertPath;
  FARGETREPARSEPOINTINFO GetReparsePointInfo;
  FARGETCURRENTDIRECTORY GetCurrentDirectory;
  FARFORMATFILESIZE FormatFileSize;
};
typedef struct FarStandardFunctions FARSTANDARDFUNCTIONS;
// One 4-byte size and 46 function pointers: 47 * 4 = 188.
static_assert(sizeof(FarStandardFunctions) == 188, "FarStandardFunctions");
// The size check alone would not notice two swapped members, since both are 4 bytes wide.
// Asserting the offset of each one catches that, so a new member needs its own line here as well
// as a new total above.
static_assert(offsetof(FarStandardFunctions, StructSize) == 0, "FSF.StructSize");
static_assert(offsetof(FarStandardFunctions, atoi) == 4, "FSF.atoi");
static_assert(offsetof(FarStandardFunctions, atoi64) == 8, "FSF.atoi64");
static_assert(offsetof(FarStandardFunctions, itoa) == 12, "FSF.itoa");
static_assert(offsetof(FarStandardFunctions, itoa64) == 16, "FSF.itoa64");
static_assert(offsetof(FarStandardFunctions, sprintf) == 20, "FSF.sprintf");
static_assert(offsetof(FarStandardFunctions, sscanf) == 24, "FSF.sscanf");
static_assert(offsetof(FarStandardFunctions, qsort) == 28, "FSF.qsort");
static_assert(offsetof(FarStandardFunctions, bsearch) == 32, "FSF.bsearch");
static_assert(offsetof(FarStandardFunctions, snprintf) == 36, "FSF.snprintf");
static_assert(offsetof(FarStandardFunctions, LIsLower) == 40, "FSF.LIsLower");
static_assert(offsetof(FarStandardFunctions, LIsUpper) == 44, "FSF.LIsUpper");
static_assert(offsetof(FarStandardFunctions, LIsAlpha) == 48, "FSF.LIsAlpha");
static_assert(offsetof(FarStandardFunctions, LIsAlphanum) == 52, "FSF.LIsAlphanum");
static_assert(offsetof(FarStandardFunctions, LUpper) == 56, "FSF.LUpper");
static_assert(offsetof(FarStandardFunctions, LLower) == 60, "FSF.LLower");
static_assert(offsetof(FarStandardFunctions, LUpperBuf) == 64, "FSF.LUpperBuf");
static_assert(offsetof(FarStandardFunctions, LLowerBuf) == 68, "FSF.LLowerBuf");
static_assert(offsetof(FarStandardFunctions, LStrupr) == 72, "FSF.LStrupr");
static_assert(offsetof(FarStandardFunctions, LStrlwr) == 76, "FSF.LStrlwr");
static_assert(offsetof(FarStandardFunctions, LStricmp) == 80, "FSF.LStricmp");
static_assert(offsetof(FarStandardFunctions, LStrnicmp) == 84, "FSF.LStrnicmp");
static_assert(offsetof(FarStandardFunctions, Unquote) == 88, "FSF.Unquote");
static_assert(offsetof(FarStandardFunctions, LTrim) == 92, "FSF.LTrim");
static_assert(offsetof(FarStandardFunctions, RTrim) == 96, "FSF.RTrim");
static_assert(offsetof(FarStandardFunctions, Trim) == 100, "FSF.Trim");
static_assert(offsetof(FarStandardFunctions, TruncStr) == 104, "FSF.TruncStr");
static_assert(offsetof(FarStandardFunctions, TruncPathStr) == 108, "FSF.TruncPathStr");
static_assert(offsetof(FarStandardFunctions, QuoteSpaceOnly) == 112, "FSF.QuoteSpaceOnly");
static_assert(offsetof(FarStandardFunctions, PointToName) == 116, "FSF.PointToName");
static_assert(offsetof(FarStandardFunctions, GetPathRoot) == 120, "FSF.GetPathRoot");
static_assert(offsetof(FarStandardFunctions, AddEndSlash) == 124, "FSF.AddEndSlash");
static_assert(offsetof(FarStandardFunctions, CopyToClipboard) == 128, "FSF.CopyToClipboard");
static_assert(offsetof(FarStandardFunctions, PasteFromClipboard) == 132, "FSF.PasteFromClipboard");
static_assert(offsetof(FarStandardFunctions, FarInputRecordToName) == 136, "FSF.FarInputRecordToName");
static_assert(offsetof(FarStandardFunctions, FarNameToInputRecord) == 140, "FSF.FarNameToInputRecord");
static_assert(offsetof(FarStandardFunctions, XLat) == 144, "FSF.XLat");
static_assert(offsetof(FarStandardFunctions, GetFileOwner) == 148, "FSF.GetFileOwner");
static_assert(offsetof(FarStandardFunctions, GetNumberOfLinks) == 152, "FSF.GetNumberOfLinks");
static_assert(offsetof(FarStandardFunctions, FarRecursiveSearch) == 156, "FSF.FarRecursiveSearch");
static_assert(offsetof(FarStandardFunctions, MkTemp) == 160, "FSF.MkTemp");
static_assert(offsetof(FarStandardFunctions, ProcessName) == 164, "FSF.ProcessName");
static_assert(offsetof(FarStandardFunctions, MkLink) == 168, "FSF.MkLink");
static_assert(offsetof(FarStandardFunctions, ConvertPath) == 172, "FSF.ConvertPath");
static_assert(offsetof(FarStandardFunctions, GetReparsePointInfo) == 176, "FSF.GetReparsePointInfo");
// The <windows.h> macro rewrites the name inside offsetof but not inside the quoted message, so a
// failure still reports the plain name.
static_assert(offsetof(FarStandardFunctions, GetCurrentDirectory) == 180, "FSF.GetCurrentDirectory");
static_assert(offsetof(FarStandardFunctions, FormatFileSize) == 184, "FSF.FormatFileSize");

// Reaches the plugin by pointer in SetStartupInfoW, and the services are needed long after that
// call, so a plugin keeps its own copy. Copying this structure duplicates just the FSF pointer;
// the table behind it has to be copied separately, and FSF in the copy redirected to it.
struct PluginStartupInfo {
  size_t StructSize;
  // Full path of the plugin's own module, which is what FARAPISHOWHELP can use to locate the
  // plugin's help file and what the plugin can use to find files installed beside it.
  const wchar_t* ModuleName;
  FARAPIMENU Menu;
  FARAPIMESSAGE Message;
  FARAPIGETMSG GetMsg;
  FARAPIPANELCONTROL PanelControl;
  FARAPISAVESCREEN SaveScreen;
  FARAPIRESTORESCREEN RestoreScreen;
  FARAPIGETDIRLIST GetDirList;
  FARAPIGETPLUGINDIRLIST GetPluginDirList;
  FARAPIFREEDIRLIST FreeDirList;
  FARAPIFREEPLUGINDIRLIST FreePluginDirList;
  FARAPIVIEWER Viewer;
  FARAPIEDITOR Editor;
  FARAPITEXT Text;
  FARAPIEDITORCONTROL EditorControl;
  // The one typed data pointer among the function slots. It leads to the second table, so string
  // and path helpers are called as Info.FSF->Trim(...), while services are called directly on this
  // structure.
  FARSTANDARDFUNCTIONS* FSF;
  FARAPISHOWHELP ShowHelp;
  FARAPIADVCONTROL AdvControl;
  FARAPIINPUTBOX InputBox;
  FARAPICOLORDIALOG ColorDialog;
  FARAPIDIALOGINIT DialogInit;
  FARAPIDIALOGRUN DialogRun;
  FARAPIDIALOGFREE DialogFree;
  FARAPISENDDLGMESSAGE SendDlgMessage;
  FARAPIDEFDLGPROC DefDlgProc;
  FARAPIVIEWERCONTROL ViewerControl;
  FARAPIPLUGINSCONTROL PluginsControl;
  FARAPIFILEFILTERCONTROL FileFilterControl;
  FARAPIREGEXPCONTROL RegExpControl;
  FARAPIMACROCONTROL MacroControl;
  FARAPISETTINGSCONTROL SettingsControl;
  // Untyped because its layout depends on which plugin receives it; ArclitePrivateInfo is the
  // shape meant for the archive plugin. Cast it only where that identity is settled, and test it
  // for null first.
  void* Private;
};
// 33 members of 4 bytes each, pointers and the size field alike, give 132. On a 64-bit target the
// pointers double and this assertion fails before any mismatched call can be made.
static_assert(sizeof(PluginStartupInfo) == 132, "PluginStartupInfo");
static_assert(offsetof(PluginStartupInfo, StructSize) == 0, "PSI.StructSize");
static_assert(offsetof(PluginStartupInfo, ModuleName) == 4, "PSI.ModuleName");
static_assert(offsetof(PluginStartupInfo, Menu) == 8, "PSI.Menu");
static_assert(offsetof(PluginStartupInfo, Message) == 12, "PSI.Message");
static_assert(offsetof(PluginStartupInfo, GetMsg) == 16, "PSI.GetMsg");
static_assert(offsetof(PluginStartupInfo, PanelControl) == 20, "PSI.PanelControl");
static_assert(offsetof(PluginStartupInfo, SaveScreen) == 24, "PSI.SaveScreen");
static_assert(offsetof(PluginStartupInfo, RestoreScreen) == 28, "PSI.RestoreScreen");
static_assert(offsetof(PluginStartupInfo, GetDirList) == 32, "PSI.GetDirList");
static_assert(offsetof(PluginStartupInfo, GetPluginDirList) == 36, "PSI.GetPluginDirList");
static_assert(offsetof(PluginStartupInfo, FreeDirList) == 40, "PSI.FreeDirList");
static_assert(offsetof(PluginStartupInfo, FreePluginDirList) == 44, "PSI.FreePluginDirList");
static_assert(offsetof(PluginStartupInfo, Viewer) == 48, "PSI.Viewer");
static_assert(offsetof(PluginStartupInfo, Editor) == 52, "PSI.Editor");
static_assert(offsetof(PluginStartupInfo, Text) == 56, "PSI.Text");
static_assert(offsetof(PluginStartupInfo, EditorControl) == 60, "PSI.EditorControl");
// FSF follows 16 earlier slots, so it lies at 16 * 4 = 64. A wrong offset here would affect every
// helper reached through the second table, not just one service.
static_assert(offsetof(PluginStartupInfo, FSF) == 64, "PSI.FSF");
static_assert(offsetof(PluginStartupInfo, ShowHelp) == 68, "PSI.ShowHelp");
static_assert(offsetof(PluginStartupInfo, AdvControl) == 72, "PSI.AdvControl");
static_assert(offsetof(PluginStartupInfo, InputBox) == 76, "PSI.InputBox");
static_assert(offsetof(PluginStartupInfo, ColorDialog) == 80, "PSI.ColorDialog");
static_assert(offsetof(PluginStartupInfo, DialogInit) == 84, "PSI.DialogInit");
static_assert(offsetof(PluginStartupInfo, DialogRun) == 88, "PSI.DialogRun");
static_assert(offsetof(PluginStartupInfo, DialogFree) == 92, "PSI.DialogFree");
static_assert(offsetof(PluginStartupInfo, SendDlgMessage) == 96, "PSI.SendDlgMessage");
static_assert(offsetof(PluginStartupInfo, DefDlgProc) == 100, "PSI.DefDlgProc");
static_assert(offsetof(PluginStartupInfo, ViewerControl) == 104, "PSI.ViewerControl");
static_assert(offsetof(PluginStartupInfo, PluginsControl) == 108, "PSI.PluginsControl");
static_assert(offsetof(PluginStartupInfo, FileFilterControl) == 112, "PSI.FileFilterControl");
static_assert(offsetof(PluginStartupInfo, RegExpControl) == 116, "PSI.RegExpControl");
static_assert(offsetof(PluginStartupInfo, MacroControl) == 120, "PSI.MacroControl");
static_assert(offsetof(PluginStartupInfo, SettingsControl) == 124, "PSI.SettingsControl");
// Last slot: 128 + 4 equals the asserted size of 132, so there is no trailing padding. A member
// added after it changes the size but none of the offsets above.
static_assert(offsetof(PluginStartupInfo, Private) == 128, "PSI.Private");

}  // namespace far3

// Bad input through every slot, through the real loader: one row per case,
// grouped by slot. The host's side calls the loader's Far 3 exports with null
// records, records with StructSize 0 or larger than known, handles never
// handed out or already closed, unknown commands; the plugin's side calls
// the Far 2 services with null strings and arrays, zero, negative and huge
// counts, handles never handed out; and a Far 2 plugin (far2garbage) answers
// with garbage: null where a record is due, counts larger than its arrays,
// strings without a terminator before unreadable memory. Every row checks
// the neutral answer, what the plugin and the host saw, and that the process
// and the private heap survive (the test-only Kestrix reports the heap).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "api/loader_info.h"
#include "edge_page.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

// Neither null nor INVALID_HANDLE_VALUE, which several services treat specially and which have
// rows of their own. The rows rely on no module or host handle having this value.
const HANDLE kNeverHandedOut = reinterpret_cast<HANDLE>(0x13579BD0);
// Serves as a command, an event, an OpenFrom and a dialog message. It lies above the ranges the
// sweeping rows walk, which end at 63 and 127.
const intptr_t kUnknownCommand = 0x7FFF;
// Tells ForeignPanel to skip the comparison: a void export leaves whatever the return register
// held, so its result means nothing.
const intptr_t kNoResult = INTPTR_MIN;  // the export returns nothing

using testing_support::EdgePage;

// An export of a module found in its export table: the host executable's
// GetProcAddress is hooked and hides the loader's exports the wrapped
// library cannot serve, but bad input must reach them all.
FARPROC ExportOf(HMODULE module, const char* name) {
  // A module handle is the address of the mapped image, so the relative addresses in its headers
  // can be added to it directly, with no translation through sections.
  const BYTE* base = reinterpret_cast<const BYTE*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // An image without exports has a zero address here; adding that to the base would give the DOS
  // header instead of a directory.
  if (!dir.VirtualAddress) return nullptr;
  const IMAGE_EXPORT_DIRECTORY* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const DWORD* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  const WORD* ordinals = reinterpret_cast<const WORD*>(base + exp->AddressOfNameOrdinals);
  const DWORD* functions = reinterpret_cast<const DWORD*>(base + exp->AddressOfFunctions);
  // Names and ordinals run in parallel, and the ordinal is an index into the function table. If
  // the name is found at i = 3 and ordinals[3] is 7, the address comes from functions[7], not
  // functions[3].
  for (DWORD i = 0; i < exp->NumberOfNames; ++i)
    if (strcmp(reinterpret_cast<const char*>(base + names[i]), name) == 0)
      return reinterpret_cast<FARPROC>(const_cast<BYTE*>(base + functions[ordinals[i]]));
  return nullptr;
}

// Fixture for one row: SetUp loads a fresh folder with the garbage plugin and takes a baseline,
// the row acts through the public members, and TearDown validates the private heap. The members
// are public because the row lambdas stand outside the class and receive it as a reference.
class Matrix : public LoaderTest {
 public:
  void SetUp() override {
    Prepare(FolderSpec().Plugin(L"far2garbage.dll").KestrixFrom(L"kestrixprobe.dll").Ini(
        "[Plugin]\r\nPluginFile=far2garbage.dll\r\n"));
    // GetModuleHandleW takes no reference on the module, so these handles do not keep a library
    // loaded after the loader lets it go. It gives null for a module that is not loaded, so the
    // asserts below also prove that Prepare brought in all three.
    sample_ = GetModuleHandleW(folder.File(L"far2garbage.dll").c_str());
    kestrix_ = GetModuleHandleW(folder.File(L"Kestrix.dll").c_str());
    loader_ = GetModuleHandleW(folder.File(loaderName).c_str());
    ASSERT_NE(nullptr, sample_);
    ASSERT_NE(nullptr, kestrix_);
    ASSERT_NE(nullptr, loader_);
    Start();
    // Asked for after Start, since the plugin has its service table only once it has been started.
    // The psi2 and fsf2 rows call through this table just as the plugin would.
    psi = From<const far2::PluginStartupInfo*(WINAPI*)()>(sample_, "GarbageStartupInfo")();
    ASSERT_NE(nullptr, psi);
    fsf = psi->FSF;
    ASSERT_NE(nullptr, fsf);
    // OpenPanel uses Guids[0], and several OpenW rows expect item 0, so the menu must have exactly
    // this one item.
    ASSERT_EQ(1u, info.PluginMenu.Count);
    // Sampled after the start, so the blocks a running instance holds belong to the baseline and
    // are not taken for leaks.
    liveBlocks_ = LiveBlocks();
    // Start-up calls and trace lines are dropped; from here HostCalled and TraceCount speak of the
    // row alone.
    host.ClearCalls();
    host.ClearTrace();
  }
  void TearDown() override {
    // A row may have ended the instance and unloaded Kestrix. The probe is called only while the
    // same module is still at this handle, because otherwise its address would point into unmapped
    // memory.
    if (GetModuleHandleW(folder.File(L"Kestrix.dll").c_str()) == kestrix_) {
      EXPECT_TRUE(From<BOOL(WINAPI*)()>(kestrix_, "ProbeHeapValid")()) << "the private heap is damaged";
    }
  }

  // Uses EXPECT because ASSERT needs a function returning void; the failure text names the export
  // that was not found. It serves the sample and Kestrix, whose exports the plain GetProcAddress
  // finds, while the loader's go through ExportOf.
  template <typename Fn>
  Fn From(HMODULE module, const char* name) {
    FARPROC fn = module ? GetProcAddress(module, name) : nullptr;
    EXPECT_NE(nullptr, fn) << name;
    return reinterpret_cast<Fn>(fn);
  }
  // The probe exports belong to the test build that SetUp places in the folder through
  // KestrixFrom; an ordinary Kestrix would fail in From.
  long LiveBlocks() { return From<long(WINAPI*)()>(kestrix_, "ProbeLiveBlocks")(); }
  unsigned HandedOut() { return From<unsigned(WINAPI*)()>(kestrix_, "ProbeHandedOut")(); }
  // The loader's record as Kestrix filled it: its slots, its instance.
  kestrix::LoaderInfo* Loader() { return From<kestrix::LoaderInfo*(WINAPI*)()>(kestrix_, "ProbeLastLoader")(); }
  // Calls of a Far 2 export the plugin got so far.
  int Calls(const char* far2Export) { return From<int(WINAPI*)(const char*)>(sample_, "GarbageCalls")(far2Export); }
  // One number picks different garbage depending on the export that runs next. Mode 1, for
  // example, makes OpenFilePluginW accept any file, GetFindDataW answer with a null array, and
  // MakeDirectoryW set a null name.
  void Garbage(int mode) { From<void(WINAPI*)(int)>(sample_, "GarbageMode")(mode); }

  // The loader's Far 3 export with one record argument.
  intptr_t Export(const char* name, void* record) {
    // One signature serves all the one-record exports. For those returning nothing the result is a
    // leftover register value that callers must ignore; -12345 for an export that was not found
    // matches no answer the rows expect.
    typedef intptr_t(WINAPI * Fn)(void*);
    Fn fn = reinterpret_cast<Fn>(ExportOf(loader_, name));
    EXPECT_NE(nullptr, fn) << name;
    return fn ? fn(record) : -12345;
  }
  // For exports that take two plain arguments instead of a record: the two address look-ups and
  // GetCustomDataW.
  intptr_t Export2(const char* name, void* a, void* b) {
    typedef intptr_t(WINAPI * Fn)(void*, void*);
    Fn fn = reinterpret_cast<Fn>(ExportOf(loader_, name));
    EXPECT_NE(nullptr, fn) << name;
    return fn ? fn(a, b) : -12345;
  }

  // A panel of the plugin, opened as the host opens it.
  HANDLE OpenPanel() { return plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]); }
  // Goes straight to the loader's export and keeps no state, so rows can close a handle twice or
  // close one that was never opened.
  void ClosePanel(HANDLE panel) {
    far3::ClosePanelInfo close = {sizeof(close), panel};
    Export("ClosePanelW", &close);
  }
  // Nothing the plugin does not hold is left on the private heap.
  void ExpectNoBlockLeft() {
    // Compared with the baseline instead of zero, since the live instance keeps blocks of its own.
    // The count of handed-out objects, by contrast, has to be zero.
    EXPECT_EQ(liveBlocks_, LiveBlocks());
    EXPECT_EQ(0u, HandedOut());
  }
  bool HostCalled(const char* service) { return !host.CallsOf(service).empty(); }
  void ExitAndExpectEveryBlockBack() {
    far3::ExitInfo exit = {sizeof(exit)};
    Export("ExitFARW", &exit);
    MarkExited();
    // With the instance gone its own blocks must be back too, so the comparison is with the count
    // from before it existed and not with liveBlocks_.
    EXPECT_EQ(From<long(WINAPI*)()>(kestrix_, "ProbeLiveBlocksAtStart")(), LiveBlocks());
    EXPECT_EQ(0u, HandedOut());
  }
  void ClearHostCalls() { host.ClearCalls(); }
  size_t HostCallCount() { return host.Calls().size(); }
  std::wstring FolderPath() { return folder.Path(); }
  std::vector<simhost::HostCall> HostCallsOf(const char* service) { return host.CallsOf(service); }
  size_t TraceCount(const wchar_t* fragment) { return host.TraceLinesContaining(fragment).size(); }
  void AnswerInputBox(const std::wstring& text) { host.AnswerInputBox(text, 1); }
  // The test body looks at this flag and skips its closing panel check, since no plugin is left to
  // open one.
  void MarkExited() { plugin->exited = true; }

  const far2::PluginStartupInfo* psi = nullptr;
  const far2::FarStandardFunctions* fsf = nullptr;
  // Rows ask for n elements at the very end of readable memory, so that touching element n faults
  // at once instead of reading stray data.
  EdgePage edge;

 private:
  HMODULE sample_ = nullptr, kestrix_ = nullptr, loader_ = nullptr;
  long liveBlocks_ = 0;
};

// One case of the table. The slot and input texts form the test's name and failure trace; check
// receives the fixture as an argument because the table is shared by the whole run while a new
// fixture is made for each test.
struct Row {
  const char* slot;
  const char* input;
  std::function<void(Matrix&)> check;
};

// A record of type T, all zero (StructSize 0), or with StructSize set.
template <typename T>
T Zero() {
  // memset clears padding bytes as well as fields; the GetPluginInfoW row compares whole records
  // with memcmp.
  T r;
  memset(&r, 0, sizeof(r));
  return r;
}
template <typename T>
T Sized() {
  T r = Zero<T>();
  r.StructSize = sizeof(T);
  return r;
}
// A record followed by 64 bytes the host's newer version might add.
template <typename T>
struct Larger {
  // Bytes need no alignment, so the guard begins directly after the record and a write of even one
  // byte past it shows.
  T record;
  BYTE more[64];
  Larger() {
    // The order matters: the whole object is cleared first, and the size and the guard pattern are
    // set over it. 0xEE is not zero, so clearing beyond the record shows up as well as writing
    // data there.
    memset(this, 0, sizeof(*this));
    record.StructSize = sizeof(T) + sizeof(more);
    memset(more, 0xEE, sizeof(more));
  }
};

// Null-record rows of the one-record exports: nothing reaches the plugin
// and the answer is the export's neutral value.
Row NullRecord(const char* slot, const char* far2Export, intptr_t neutral, bool hasResult = true) {
  // Captures by value, because the lambda is stored in the table and runs long after NullRecord
  // has returned. The plugin's calls are compared with a count taken just before, since starting
  // up may already have called the same export.
  return {slot, "null record", [=](Matrix& m) {
            int before = far2Export ? m.Calls(far2Export) : 0;
            intptr_t result = m.Export(slot, nullptr);
            // Exports that return nothing leave no meaningful value to compare.
            if (hasResult) {
              EXPECT_EQ(neutral, result);
            }
            // Null for an export whose Far 2 counterpart is not counted; then the row checks the
            // answer and the heap alone.
            if (far2Export) {
              EXPECT_EQ(before, m.Calls(far2Export)) << far2Export << " was called";
            }
            m.ExpectNoBlockLeft();
          }};
}

// Panel exports: the host's panel handle is the Far 2 handle the module
// returned and crosses unchanged, so a handle never handed out or already
// closed reaches the module as it is, once, and its answer comes back; the
// module owns its handles.
template <typename T>
Row ForeignPanel(const char* slot, const char* far2Export, intptr_t moduleAnswer, bool closed) {
  // The two cases differ just in where the handle comes from: a constant no module gave out, or a
  // panel opened and closed on the spot. The outcome expected is the same for both.
  return {slot, closed ? "closed panel handle" : "panel handle never handed out", [=](Matrix& m) {
            HANDLE panel = kNeverHandedOut;
            if (closed) {
              panel = m.OpenPanel();
              // ASSERT leaves the lambda, which returns void, and so ends this row without ending
              // the test body that called it.
              ASSERT_NE(nullptr, panel);
              m.ClosePanel(panel);
            }
            T r = Sized<T>();
            r.hPanel = panel;
            // Taken after the opening and closing, so the difference of one below belongs to this
            // export call alone.
            int before = m.Calls(far2Export);
            intptr_t result = m.Export(slot, &r);
            if (moduleAnswer != kNoResult) {
              EXPECT_EQ(moduleAnswer, result);
            }
            EXPECT_EQ(before + 1, m.Calls(far2Export));
          }};
}

// The panel exports read their records as given: StructSize 0 or larger
// than known reaches the module like any other record, once per call, and
// nothing is written past the known record. What an export keeps for the
// host until its next call (`keepsAnswer`) is replaced, not added to.
template <typename T>
Row SizeNotLookedAt(const char* slot, const char* far2Export, bool keepsAnswer = false) {
  // Both records carry the same open panel, so the size is the one thing that differs from a
  // normal call. Two calls have to give two calls in the plugin.
  return {slot, "StructSize 0 and larger than known", [=](Matrix& m) {
            HANDLE panel = m.OpenPanel();
            ASSERT_NE(nullptr, panel);
            T zero = Zero<T>();
            zero.hPanel = panel;
            Larger<T> larger;
            larger.record.hPanel = panel;
            int before = m.Calls(far2Export);
            m.Export(slot, &zero);
            // Measured between the two calls. If the first answer left four blocks on the heap,
            // four must remain after the second; eight would mean that the old answer was kept
            // beside the new one.
            const long held = m.LiveBlocks();
            m.Export(slot, &larger.record);
            EXPECT_EQ(before + 2, m.Calls(far2Export));
            for (BYTE b : larger.more) EXPECT_EQ(0xEE, b) << "nothing written beyond the known record";
            EXPECT_EQ(held, m.LiveBlocks());
            m.ClosePanel(panel);
            // An export that keeps its last answer may still hold it after the panel is closed, so
            // comparing with the baseline would fail without a leak.
            if (!keepsAnswer) m.ExpectNoBlockLeft();
          }};
}

// A function-local static is built at its first use, which matters because the test instantiation
// below asks for the size during static initialization. A row's position is its test number, so
// inserting a row renumbers the tests after it.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // ---- 0 KestrinGetProcAddress, 1 KestrinGetOldProcAddress ---------------
      {"KestrinGetProcAddress", "null module and name",
       [](Matrix& m) { EXPECT_EQ(0, m.Export2("KestrinGetProcAddress", nullptr, nullptr)); }},
      {"KestrinGetProcAddress", "unknown name",
       [](Matrix& m) {
         // The cast only satisfies Export2's untyped parameters; the name is meant to be read, not
         // written.
         EXPECT_EQ(0, m.Export2("KestrinGetProcAddress", nullptr, const_cast<char*>("NoSuchExportW")));
       }},
      {"KestrinGetOldProcAddress", "null module and name",
       [](Matrix& m) { EXPECT_EQ(0, m.Export2("KestrinGetOldProcAddress", nullptr, nullptr)); }},
      {"KestrinGetOldProcAddress", "ordinal instead of a name",
       [](Matrix& m) { EXPECT_EQ(0, m.Export2("KestrinGetOldProcAddress", nullptr, MAKEINTRESOURCEA(0xFFFF))); }},

      // ---- 2 SetStartupInfoW ----------------------------------------------------
      {"SetStartupInfoW", "null record",
       [](Matrix& m) {
         // The services the host gave before stay; the module gets its table again.
         int before = m.Calls("SetStartupInfoW");
         m.Export("SetStartupInfoW", nullptr);
         EXPECT_EQ(before + 1, m.Calls("SetStartupInfoW"));
         const wchar_t* items[] = {L"Title", L"Still served"};
         // A refused Message answers -1 too, so the value alone proves little. The host having
         // been called is what shows that the old services still work.
         EXPECT_EQ(-1, m.psi->Message(m.psi->ModuleNumber, 0, nullptr, items, 2, 0));
         EXPECT_TRUE(m.HostCalled("Message"));
         m.ExpectNoBlockLeft();
       }},
      {"SetStartupInfoW", "StructSize 0",
       [](Matrix& m) {
         far3::PluginStartupInfo r = Zero<far3::PluginStartupInfo>();
         // The record says it has no size and its service pointers are null, so taking it over
         // would leave the plugin with a table of null functions.
         m.Export("SetStartupInfoW", &r);
         EXPECT_NE(nullptr, m.psi->Message) << "the plugin keeps working services";
       }},

      // ---- 3 GetGlobalInfoW -------------------------------------------------------
      NullRecord("GetGlobalInfoW", nullptr, 0, false),
      {"GetGlobalInfoW", "larger than known",
       [](Matrix& m) {
         // A newer host's bigger record has to be served: Title is filled in, while the 64 bytes
         // behind the known part stay untouched.
         Larger<far3::GlobalInfo> r;
         m.Export("GetGlobalInfoW", &r.record);
         EXPECT_NE(nullptr, r.record.Title);
         for (BYTE b : r.more) EXPECT_EQ(0xEE, b) << "nothing written beyond the known record";
       }},

      // ---- 4 GetPluginInfoW -------------------------------------------------------
      NullRecord("GetPluginInfoW", "GetPluginInfoW", 0, false),
      {"GetPluginInfoW", "StructSize 0 is written nothing",
       [](Matrix& m) {
         // The opposite of the larger record: a StructSize of 0 leaves no room for any field, so
         // the record must come back byte for byte as it went in.
         far3::PluginInfo r = Zero<far3::PluginInfo>();
         m.Export("GetPluginInfoW", &r);
         far3::PluginInfo zero = Zero<far3::PluginInfo>();
         EXPECT_EQ(0, memcmp(&zero, &r, sizeof(r)));
       }},
      // ---- 5 OpenW -----------------------------------------------------------------
      NullRecord("OpenW", "OpenPluginW", 0),
      {"OpenW", "StructSize 0 is not looked at: OpenFrom 0 opens disk item 0",
       [](Matrix& m) {
         far3::OpenInfo r = Zero<far3::OpenInfo>();
         int before = m.Calls("OpenPluginW");
         HANDLE panel = reinterpret_cast<HANDLE>(m.Export("OpenW", &r));
         // The handle the sample gives from OpenPluginW, seen here without any wrapping. Other
         // rows compare with the same value.
         EXPECT_EQ(reinterpret_cast<HANDLE>(0x6A000001), panel);
         EXPECT_EQ(before + 1, m.Calls("OpenPluginW"));
         if (panel) m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      {"OpenW", "unknown OpenFrom",
       [](Matrix& m) {
         far3::OpenInfo r = Sized<far3::OpenInfo>();
         r.OpenFrom = static_cast<far3::OPENFROM>(kUnknownCommand);
         // Both ways of opening are summed, so the row fails whichever of the two the unknown
         // value might have led to.
         int before = m.Calls("OpenPluginW") + m.Calls("OpenFilePluginW");
         EXPECT_EQ(0, m.Export("OpenW", &r));
         EXPECT_EQ(before, m.Calls("OpenPluginW") + m.Calls("OpenFilePluginW"));
       }},
      {"OpenW", "menu GUID never announced opens item 0",
       [](Matrix& m) {
         far3::OpenInfo r = Sized<far3::OpenInfo>();
         r.OpenFrom = far3::OPEN_PLUGINSMENU;
         // A GUID that matches no menu item falls back to item 0 instead of being refused.
         // ConfigureW treats the same stranger differently and answers 0 without a call.
         const GUID stranger = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
         r.Guid = &stranger;
         int before = m.Calls("OpenPluginW");
         HANDLE panel = reinterpret_cast<HANDLE>(m.Export("OpenW", &r));
         EXPECT_EQ(reinterpret_cast<HANDLE>(0x6A000001), panel);
         EXPECT_EQ(before + 1, m.Calls("OpenPluginW"));
         m.ClosePanel(panel);
       }},
      {"OpenW", "plugins menu with a null GUID opens item 0",
       [](Matrix& m) {
         // Sized leaves Guid null, which has to be noticed before the GUID is compared with the
         // plugin's own.
         far3::OpenInfo r = Sized<far3::OpenInfo>();
         r.OpenFrom = far3::OPEN_PLUGINSMENU;
         int before = m.Calls("OpenPluginW");
         HANDLE panel = reinterpret_cast<HANDLE>(m.Export("OpenW", &r));
         EXPECT_EQ(reinterpret_cast<HANDLE>(0x6A000001), panel);
         EXPECT_EQ(before + 1, m.Calls("OpenPluginW"));
         if (panel) m.ClosePanel(panel);
       }},

      {"OpenW", "analysis with a null or short Data record",
       [](Matrix& m) {
         far3::OpenInfo r = Sized<far3::OpenInfo>();
         r.OpenFrom = far3::OPEN_ANALYSE;
         // First pass: Data is still 0. The second pass below points it at a record whose
         // StructSize of 4 covers nothing beyond the size field itself.
         EXPECT_EQ(0, m.Export("OpenW", &r));
         far3::OpenAnalyseInfo shortData = Zero<far3::OpenAnalyseInfo>();
         shortData.StructSize = 4;
         r.Data = reinterpret_cast<intptr_t>(&shortData);
         EXPECT_EQ(0, m.Export("OpenW", &r));
         EXPECT_EQ(0, m.Calls("OpenPluginW") + m.Calls("OpenFilePluginW"));
       }},
      {"OpenW", "shortcut, command line and dialog with null Data",
       [](Matrix& m) {
         // Data stays 0 for all three ways of opening, so each translation has to cope with a null
         // record of its own kind. Panels are closed inside the loop, or the block check at the
         // end would see them.
         for (far3::OPENFROM from : {far3::OPEN_SHORTCUT, far3::OPEN_COMMANDLINE, far3::OPEN_DIALOG}) {
           far3::OpenInfo r = Sized<far3::OpenInfo>();
           r.OpenFrom = from;
           HANDLE panel = reinterpret_cast<HANDLE>(m.Export("OpenW", &r));
           if (panel) m.ClosePanel(panel);
         }
         // Each reaches OpenPluginW (a null command line, a null dialog).
         EXPECT_EQ(3, m.Calls("OpenPluginW"));
         m.ExpectNoBlockLeft();
       }},
      // ---- 6 AnalyseW, 7 CloseAnalyseW ---------------------------------------
      NullRecord("AnalyseW", "OpenFilePluginW", 0),
      {"AnalyseW", "null file name and buffer",
       [](Matrix& m) {
         far3::AnalyseInfo r = Sized<far3::AnalyseInfo>();
         // A claimed size of 100000 must not lead to a copy from the null buffer; the file name is
         // null at the same time.
         r.BufferSize = 100000;  // with a null buffer
         EXPECT_EQ(0, m.Export("AnalyseW", &r));
       }},
      {"AnalyseW", "file accepted but never opened, then released",
       [](Matrix& m) {
         m.Garbage(1);  // OpenFilePluginW opens every file
         BYTE data[16] = {1, 2, 3};
         far3::AnalyseInfo r = Sized<far3::AnalyseInfo>();
         r.FileName = L"C:\\some.file";
         r.Buffer = data;
         r.BufferSize = sizeof(data);
         HANDLE opened = reinterpret_cast<HANDLE>(m.Export("AnalyseW", &r));
         EXPECT_EQ(reinterpret_cast<HANDLE>(0x6A000001), opened) << "the module's handle, for OpenW or release";
         EXPECT_EQ(1, m.Calls("OpenFilePluginW"));
         // Far asks for this release when it does not go on to open the file. Without it the panel
         // the plugin opened during the analysis would stay open.
         far3::CloseAnalyseInfo close = {sizeof(close), opened};
         m.Export("CloseAnalyseW", &close);
         EXPECT_EQ(1, m.Calls("ClosePluginW")) << "the host chose another plugin: the module lets go";
         m.ExpectNoBlockLeft();  // the kept copy of the host's data is gone
       }},
      NullRecord("CloseAnalyseW", nullptr, 0, false),
      {"CloseAnalyseW", "handle 0, -1, -2 release nothing; others reach ClosePluginW",
       [](Matrix& m) {
         // These three values stand for "no panel" or special answers rather than a plugin's
         // panel, so handing them to ClosePluginW would close something that was never opened.
         for (HANDLE h : {(HANDLE)0, INVALID_HANDLE_VALUE, (HANDLE)-2}) {
           far3::CloseAnalyseInfo r = {sizeof(r), h};
           m.Export("CloseAnalyseW", &r);
         }
         EXPECT_EQ(0, m.Calls("ClosePluginW"));
         // The memory does hold a handle here, but StructSize says 4. The size decides whether the
         // field may be read, not what happens to lie behind it.
         far3::CloseAnalyseInfo shortRecord = {4, kNeverHandedOut};
         m.Export("CloseAnalyseW", &shortRecord);
         EXPECT_EQ(0, m.Calls("ClosePluginW")) << "a record too short to hold the handle";
         far3::CloseAnalyseInfo r = {sizeof(r), kNeverHandedOut};
         m.Export("CloseAnalyseW", &r);
         // The count runs on through the whole row: 0 after the special values, 0 after the short
         // record, and 1 after this one.
         EXPECT_EQ(1, m.Calls("ClosePluginW"));
         m.ExpectNoBlockLeft();
       }},

      // ---- 8 ClosePanelW ---------------------------------------------------------
      NullRecord("ClosePanelW", "ClosePluginW", 0, false),
      {"ClosePanelW", "closed twice",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         ASSERT_NE(nullptr, panel);
         m.ClosePanel(panel);
         EXPECT_EQ(1, m.Calls("ClosePluginW"));
         // The handle is the module's own and crosses unchanged: the module
         // is told again and decides.
         m.ClosePanel(panel);
         EXPECT_EQ(2, m.Calls("ClosePluginW"));
         m.ExpectNoBlockLeft();
       }},
      {"ClosePanelW", "handle never handed out",
       [](Matrix& m) {
         m.ClosePanel(kNeverHandedOut);
         EXPECT_EQ(1, m.Calls("ClosePluginW")) << "crosses unchanged";
         m.ExpectNoBlockLeft();
       }},

      // ---- 9 CompareW ---------------------------------------------------------------
      NullRecord("CompareW", "CompareW", -2),
      {"CompareW", "null items",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         // Both item pointers are left null by Sized. -2 is the answer for "not compared"; 0 would
         // tell the host that the two items are equal.
         far3::CompareInfo r = Sized<far3::CompareInfo>();
         r.hPanel = panel;
         int before = m.Calls("CompareW");
         EXPECT_EQ(-2, m.Export("CompareW", &r));
         EXPECT_EQ(before, m.Calls("CompareW"));
         m.ClosePanel(panel);
       }},

      // ---- 10 ConfigureW ---------------------------------------------------------------
      NullRecord("ConfigureW", "ConfigureW", 0),
      {"ConfigureW", "null GUID pointer",
       [](Matrix& m) {
         // The GUID pointer is null, so the row ends at the check before any look-up among the
         // plugin's items.
         far3::ConfigureInfo r = Sized<far3::ConfigureInfo>();
         int before = m.Calls("ConfigureW");
         EXPECT_EQ(0, m.Export("ConfigureW", &r));
         EXPECT_EQ(before, m.Calls("ConfigureW"));
       }},
      {"ConfigureW", "GUID never announced",
       [](Matrix& m) {
         far3::ConfigureInfo r = Sized<far3::ConfigureInfo>();
         // Configuration has no default item to fall back to: an unknown GUID must not open some
         // other item's dialog.
         const GUID stranger = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
         r.Guid = &stranger;
         EXPECT_EQ(0, m.Export("ConfigureW", &r));
         EXPECT_EQ(0, m.Calls("ConfigureW"));
       }},

      // ---- 11 DeleteFilesW ---------------------------------------------------------------
      NullRecord("DeleteFilesW", "DeleteFilesW", 0),
      {"DeleteFilesW", "count without an array",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::DeleteFilesInfo r = Sized<far3::DeleteFilesInfo>();
         r.hPanel = panel;
         // Five items are claimed with a null array. Passing this on would make the plugin read
         // from address 0, so it is told nothing and the host gets 0.
         r.ItemsNumber = 5;
         EXPECT_EQ(0, m.Export("DeleteFilesW", &r));
         EXPECT_EQ(0, m.Calls("DeleteFilesW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      {"DeleteFilesW", "count larger than the array",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         // One readable item at the end of the page, so items[1] already lies in memory that
         // cannot be read. A count of 100 has to be caught before the items are walked.
         far3::PluginPanelItem* items = m.edge.Tail<far3::PluginPanelItem>(1);
         memset(items, 0, sizeof(*items));
         items[0].FileName = const_cast<wchar_t*>(L"a");
         far3::DeleteFilesInfo r = Sized<far3::DeleteFilesInfo>();
         r.hPanel = panel;
         r.PanelItem = items;
         r.ItemsNumber = 100;
         // The whole call is refused. Deleting just the one readable item would be a partial
         // operation that the host did not ask for.
         EXPECT_EQ(0, m.Export("DeleteFilesW", &r));
         EXPECT_EQ(0, m.Calls("DeleteFilesW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},

      // ---- 12 ExitFARW -------------------------------------------------------------------
      {"ExitFARW", "null record",
       [](Matrix& m) {
         // The instance ends (the plugin's library is unloaded with it); a
         // second call reaches no slot.
         m.Export("ExitFARW", nullptr);
         // Set directly after the first call, so the test body does not try to open a panel in an
         // instance that is gone.
         m.MarkExited();
         EXPECT_EQ(1u, m.TraceCount(L"-end- ExitFARW"));
         m.Export("ExitFARW", nullptr);
         // Still one trace line after the second call, which is how the row sees that no slot ran
         // again.
         EXPECT_EQ(1u, m.TraceCount(L"-end- ExitFARW"));
       }},

      // ---- 13 FreeVirtualFindDataW, 15 GetFindDataW, 16 FreeFindDataW ---------
      NullRecord("FreeVirtualFindDataW", "FreeVirtualFindDataW", 0, false),
      {"FreeVirtualFindDataW", "array never handed out",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         // An array on the test's own stack. It was not made by Kestrix, so neither the plugin may
         // be asked to free it nor the heap be touched.
         far3::PluginPanelItem items[2] = {};
         far3::FreeFindDataInfo r = Sized<far3::FreeFindDataInfo>();
         r.hPanel = panel;
         r.PanelItem = items;
         r.ItemsNumber = 2;
         m.Export("FreeVirtualFindDataW", &r);
         EXPECT_EQ(0, m.Calls("FreeVirtualFindDataW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      NullRecord("GetFindDataW", "GetFindDataW", 0),
      {"GetFindDataW", "closed panel handle",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         m.ClosePanel(panel);
         far3::GetFindDataInfo r = Sized<far3::GetFindDataInfo>();
         r.hPanel = panel;
         EXPECT_EQ(1, m.Export("GetFindDataW", &r)) << "the handle crosses unchanged; the module answers";
         // With no garbage mode set the sample lists two items, so this is its normal answer and
         // not an error.
         EXPECT_EQ(2u, r.ItemsNumber);
         // The list still has to be given back, although its panel is closed, or its blocks would
         // show in the last check.
         far3::FreeFindDataInfo f = {sizeof(f), panel, r.PanelItem, r.ItemsNumber};
         m.Export("FreeFindDataW", &f);
         EXPECT_EQ(1, m.Calls("FreeFindDataW"));
         m.ExpectNoBlockLeft();
       }},
      {"GetFindDataW", "plugin answers TRUE with a null array and count 5",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         // Set after the panel is open, so opening it runs in the plugin's normal mode and the
         // garbage starts with the list.
         m.Garbage(1);
         far3::GetFindDataInfo r = Sized<far3::GetFindDataInfo>();
         r.hPanel = panel;
         intptr_t result = m.Export("GetFindDataW", &r);
         // Two outcomes are accepted: the call is refused, or it succeeds with an empty list. What
         // must not happen is a count of 5 with nothing behind it.
         EXPECT_TRUE(result == 0 || (r.ItemsNumber == 0)) << "no items from a null array";
         // A successful answer has to be freed even when it is empty, since it may still hold
         // blocks.
         if (result) {
           far3::FreeFindDataInfo f = {sizeof(f), panel, r.PanelItem, r.ItemsNumber};
           m.Export("FreeFindDataW", &f);
         }
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      {"GetFindDataW", "plugin's count larger than its array",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         // Mode 2 gives an array whose claimed count runs past its memory. Unlike the null array,
         // this has one accepted outcome, an answer of 0.
         m.Garbage(2);
         far3::GetFindDataInfo r = Sized<far3::GetFindDataInfo>();
         r.hPanel = panel;
         intptr_t result = m.Export("GetFindDataW", &r);
         EXPECT_EQ(0, result) << "an array the count runs past is refused";
         EXPECT_EQ(0u, r.ItemsNumber);
         // The plugin did allocate a list, and the host, having been refused, will not ask for it
         // to be freed. The release has to come from Kestrix itself.
         EXPECT_EQ(1, m.Calls("FreeFindDataW")) << "the plugin gets its list back";
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      {"GetFindDataW", "plugin's negative count",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         // Mode 3 answers with a count below zero, which as a size_t would turn into a huge
         // number; -1 becomes 4294967295 on 32 bits.
         m.Garbage(3);
         far3::GetFindDataInfo r = Sized<far3::GetFindDataInfo>();
         r.hPanel = panel;
         intptr_t result = m.Export("GetFindDataW", &r);
         if (result) {
           EXPECT_EQ(0u, r.ItemsNumber);
           far3::FreeFindDataInfo f = {sizeof(f), panel, r.PanelItem, r.ItemsNumber};
           m.Export("FreeFindDataW", &f);
         }
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      NullRecord("FreeFindDataW", "FreeFindDataW", 0, false),
      {"FreeFindDataW", "array never handed out",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::PluginPanelItem items[3] = {};
         // The fields are set in order: size, panel, array, count. The array is a local one that
         // no GetFindDataW answered with.
         far3::FreeFindDataInfo r = {sizeof(r), panel, items, 3};
         m.Export("FreeFindDataW", &r);
         EXPECT_EQ(0, m.Calls("FreeFindDataW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      {"FreeFindDataW", "list freed twice",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::GetFindDataInfo r = Sized<far3::GetFindDataInfo>();
         r.hPanel = panel;
         // ASSERT, because the free record below would otherwise be built from a list that does
         // not exist.
         ASSERT_NE(0, m.Export("GetFindDataW", &r));
         ASSERT_EQ(2u, r.ItemsNumber);
         far3::FreeFindDataInfo f = {sizeof(f), panel, r.PanelItem, r.ItemsNumber};
         m.Export("FreeFindDataW", &f);
         // The same record again, its array pointer now stale. It must be recognized without
         // reading the freed items, and the plugin must not free its list a second time.
         m.Export("FreeFindDataW", &f);
         EXPECT_EQ(1, m.Calls("FreeFindDataW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},

      // ---- 14 GetFilesW --------------------------------------------------------------------
      NullRecord("GetFilesW", "GetFilesW", 0),
      {"GetFilesW", "plugin sets a null destination",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         m.Garbage(1);
         far3::PluginPanelItem item = {};
         item.FileName = const_cast<wchar_t*>(L"one.txt");
         far3::GetFilesInfo r = Sized<far3::GetFilesInfo>();
         r.hPanel = panel;
         r.PanelItem = &item;
         r.ItemsNumber = 1;
         // Starts as a real path, so a null afterwards can only come from the plugin's write.
         r.DestPath = L"C:\\dest";
         EXPECT_EQ(1, m.Export("GetFilesW", &r));
         EXPECT_EQ(nullptr, r.DestPath) << "the module writes straight into the host's field";
         m.ExpectNoBlockLeft();
         m.ClosePanel(panel);
       }},

      // ---- 17 GetOpenPanelInfoW ---------------------------------------------------------
      NullRecord("GetOpenPanelInfoW", "GetOpenPluginInfoW", 0, false),
      {"GetOpenPanelInfoW", "plugin gives counts without arrays",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         m.Garbage(1);
         far3::OpenPanelInfo r = Sized<far3::OpenPanelInfo>();
         r.hPanel = panel;
         m.Export("GetOpenPanelInfoW", &r);
         EXPECT_EQ(1, m.Calls("GetOpenPluginInfoW"));
         // Each of the three tests below has the same form: either the array is there or its count
         // is 0. A count over a null array would make the host read from address 0.
         EXPECT_TRUE(r.InfoLines || r.InfoLinesNumber == 0);
         EXPECT_TRUE(r.DescrFiles || r.DescrFilesNumber == 0);
         EXPECT_TRUE(r.PanelModesArray || r.PanelModesNumber == 0);
         m.ClosePanel(panel);
       }},
      {"GetOpenPanelInfoW", "plugin's info lines shorter than their count",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         m.Garbage(2);
         far3::OpenPanelInfo r = Sized<far3::OpenPanelInfo>();
         r.hPanel = panel;
         m.Export("GetOpenPanelInfoW", &r);
         // Leaves two outcomes open: the lines are dropped altogether, or cut down to the one the
         // memory really holds.
         EXPECT_LE(r.InfoLinesNumber, 1u) << "never more lines than the plugin's memory holds";
         EXPECT_EQ(0u, r.PanelModesNumber) << "a negative count gives none";
         EXPECT_EQ(0u, r.DescrFilesNumber);
         m.ClosePanel(panel);
       }},
      ForeignPanel<far3::OpenPanelInfo>("GetOpenPanelInfoW", "GetOpenPluginInfoW", kNoResult, false),
      SizeNotLookedAt<far3::OpenPanelInfo>("GetOpenPanelInfoW", "GetOpenPluginInfoW", true),

      // ---- 18 MakeDirectoryW --------------------------------------------------------------
      NullRecord("MakeDirectoryW", "MakeDirectoryW", 0),
      {"MakeDirectoryW", "plugin sets a null name",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         m.Garbage(1);
         far3::MakeDirectoryInfo r = Sized<far3::MakeDirectoryInfo>();
         r.hPanel = panel;
         r.Name = L"new";
         // Success with a null name: the answer 1 is the plugin's own and is kept, although the
         // name it set is of no use.
         EXPECT_EQ(1, m.Export("MakeDirectoryW", &r));
         EXPECT_EQ(nullptr, r.Name) << "the module writes straight into the host's field";
         m.ClosePanel(panel);
       }},
      ForeignPanel<far3::MakeDirectoryInfo>("MakeDirectoryW", "MakeDirectoryW", 1, true),
      SizeNotLookedAt<far3::MakeDirectoryInfo>("MakeDirectoryW", "MakeDirectoryW"),

      // ---- 19 ProcessDialogEventW ---------------------------------------------------------
      NullRecord("ProcessDialogEventW", "ProcessDialogEventW", 0),
      {"ProcessDialogEventW", "null event record",
       [](Matrix& m) {
         far3::ProcessDialogEventInfo r = Sized<far3::ProcessDialogEventInfo>();
         // Param is left 0 by Sized, so there is no dialog event to translate and the plugin must
         // not be called with one.
         r.Event = 0;
         EXPECT_EQ(0, m.Export("ProcessDialogEventW", &r));
         EXPECT_EQ(0, m.Calls("ProcessDialogEventW"));
       }},
      {"ProcessDialogEventW", "unknown event",
       [](Matrix& m) {
         far3::ProcessDialogEventInfo r = Sized<far3::ProcessDialogEventInfo>();
         // Param is null here too, so the answer has to be 0 before anything behind it is read.
         r.Event = kUnknownCommand;
         EXPECT_EQ(0, m.Export("ProcessDialogEventW", &r));
       }},

      // ---- 20 ProcessEditorEventW, 21 ProcessEditorInputW -------------------------------
      NullRecord("ProcessEditorEventW", "ProcessEditorEventW", 0),
      {"ProcessEditorEventW", "unknown event",
       [](Matrix& m) {
         far3::ProcessEditorEventInfo r = Sized<far3::ProcessEditorEventInfo>();
         // No call count is checked here, only that an event number outside the known ones gives
         // 0, the answer for "not handled".
         r.Event = kUnknownCommand;
         EXPECT_EQ(0, m.Export("ProcessEditorEventW", &r));
       }},
      NullRecord("ProcessEditorInputW", "ProcessEditorInputW", 0),
      {"ProcessEditorInputW", "StructSize 0",
       [](Matrix& m) {
         // Everything is zero, including the input event's type, so it is neither a key nor a
         // mouse event.
         far3::ProcessEditorInputInfo r = Zero<far3::ProcessEditorInputInfo>();
         EXPECT_EQ(0, m.Export("ProcessEditorInputW", &r));
       }},

      // ---- 22 ProcessPanelEventW, 24 ProcessPanelInputW -----------------------------------
      NullRecord("ProcessPanelEventW", "ProcessEventW", 0),
      ForeignPanel<far3::ProcessPanelEventInfo>("ProcessPanelEventW", "ProcessEventW", 0, false),
      SizeNotLookedAt<far3::ProcessPanelEventInfo>("ProcessPanelEventW", "ProcessEventW"),
      {"ProcessPanelEventW", "unknown event",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::ProcessPanelEventInfo r = Sized<far3::ProcessPanelEventInfo>();
         r.hPanel = panel;
         // The panel is a real one, so the event number is the single bad value and the 0 cannot
         // be blamed on the handle.
         r.Event = kUnknownCommand;
         EXPECT_EQ(0, m.Export("ProcessPanelEventW", &r));
         m.ClosePanel(panel);
       }},
      NullRecord("ProcessPanelInputW", "ProcessKeyW", 0),
      ForeignPanel<far3::ProcessPanelInputInfo>("ProcessPanelInputW", "ProcessKeyW", 0, true),
      SizeNotLookedAt<far3::ProcessPanelInputInfo>("ProcessPanelInputW", "ProcessKeyW"),
      {"ProcessPanelInputW", "event that is neither key nor mouse",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::ProcessPanelInputInfo r = Sized<far3::ProcessPanelInputInfo>();
         r.hPanel = panel;
         // Far 2's ProcessKeyW takes a key code, and a focus change has none to translate. 0
         // leaves the event to the host.
         r.Rec.EventType = FOCUS_EVENT;
         EXPECT_EQ(0, m.Export("ProcessPanelInputW", &r));
         m.ClosePanel(panel);
       }},

      // ---- 23 ProcessHostFileW --------------------------------------------------------------
      NullRecord("ProcessHostFileW", "ProcessHostFileW", 0),
      {"ProcessHostFileW", "count without an array",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::ProcessHostFileInfo r = Sized<far3::ProcessHostFileInfo>();
         r.hPanel = panel;
         // The largest signed count with no array behind it. DeleteFilesW refuses the same
         // combination, while this export drops the items and goes on.
         r.ItemsNumber = 0x7FFFFFFF;
         // Called all the same, with a null item pointer: an archive's host
         // file is processed as a whole.
         EXPECT_EQ(1, m.Export("ProcessHostFileW", &r));
         EXPECT_EQ(1, m.Calls("ProcessHostFileW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},

      // ---- 25 (unserved) --------------------------------------------------------------------
      // No export of the loader leads here; the slot is called as the
      // loader's record holds it.
      {"Unserved25", "any argument answers 0 and reaches nobody",
       [](Matrix& m) {
         kestrix::LoaderInfo* loader = m.Loader();
         ASSERT_NE(nullptr, loader);
         typedef UINT_PTR(WINAPI * Fn)(void*, UINT_PTR);
         // The type must match the slot's real shape, instance first and then one word. On 32-bit
         // x86 the callee pops its arguments, and a different count would upset this function's
         // stack.
         Fn slot = reinterpret_cast<Fn>(loader->Entries[kestrix::ENTRY_Unserved25]);
         ASSERT_NE(nullptr, slot);
         // Covers null, small and arbitrary values, a foreign handle and all bits set, so that no
         // kind of argument is looked into.
         const UINT_PTR args[] = {0, 1, 0x1234, reinterpret_cast<UINT_PTR>(kNeverHandedOut), ~UINT_PTR(0)};
         for (UINT_PTR arg : args) EXPECT_EQ(0u, slot(loader->Instance, arg)) << arg;
         // Relies on SetUp having cleared the recorded calls; neither this nor the trace check
         // below would hold with the start-up entries still in them.
         EXPECT_EQ(0u, m.HostCallCount()) << "the host is not called";
         EXPECT_EQ(0u, m.TraceCount(L"")) << "no trace line";
         m.ExpectNoBlockLeft();
       }},

      // ---- 26 ProcessSynchroEventW ---------------------------------------------------------
      NullRecord("ProcessSynchroEventW", "ProcessSynchroEventW", 0),

      // ---- 27 ProcessViewerEventW ------------------------------------------------------------
      NullRecord("ProcessViewerEventW", "ProcessViewerEventW", 0),
      {"ProcessViewerEventW", "unknown event",
       [](Matrix& m) {
         far3::ProcessViewerEventInfo r = Sized<far3::ProcessViewerEventInfo>();
         // As with the editor's events, the number is the only thing wrong, and 0 is the answer
         // for an event nobody handled.
         r.Event = kUnknownCommand;
         EXPECT_EQ(0, m.Export("ProcessViewerEventW", &r));
       }},

      // ---- 28 PutFilesW, 29 SetDirectoryW, 30 SetFindListW --------------------------------
      NullRecord("PutFilesW", "PutFilesW", 0),
      {"PutFilesW", "huge count with an array",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::PluginPanelItem item = {};
         far3::PutFilesInfo r = Sized<far3::PutFilesInfo>();
         r.hPanel = panel;
         r.PanelItem = &item;
         // The largest size_t. On 32 bits, multiplying 0xFFFFFFFF by the item size wraps round to
         // just under 4 GiB, so the count has to be refused without trusting the product.
         r.ItemsNumber = (size_t)-1;
         EXPECT_EQ(0, m.Export("PutFilesW", &r));
         EXPECT_EQ(0, m.Calls("PutFilesW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},
      NullRecord("SetDirectoryW", "SetDirectoryW", 0),
      {"SetDirectoryW", "null folder name",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         far3::SetDirectoryInfo r = Sized<far3::SetDirectoryInfo>();
         r.hPanel = panel;
         // A null folder is not replaced or refused on the way; the 1 comes from the plugin, which
         // the call count confirms.
         EXPECT_EQ(1, m.Export("SetDirectoryW", &r)) << "passed on as it is; the module answers";
         EXPECT_EQ(1, m.Calls("SetDirectoryW"));
         m.ClosePanel(panel);
       }},
      ForeignPanel<far3::SetDirectoryInfo>("SetDirectoryW", "SetDirectoryW", 1, true),
      SizeNotLookedAt<far3::SetDirectoryInfo>("SetDirectoryW", "SetDirectoryW"),
      NullRecord("SetFindListW", "SetFindListW", 0),
      {"SetFindListW", "count larger than the array",
       [](Matrix& m) {
         HANDLE panel = m.OpenPanel();
         // Again one readable item at the edge. The claimed 10 is a modest number, so it is the
         // memory and not some upper limit on counts that has to give it away.
         far3::PluginPanelItem* items = m.edge.Tail<far3::PluginPanelItem>(1);
         memset(items, 0, sizeof(*items));
         far3::SetFindListInfo r = Sized<far3::SetFindListInfo>();
         r.hPanel = panel;
         r.PanelItem = items;
         r.ItemsNumber = 10;
         EXPECT_EQ(0, m.Export("SetFindListW", &r));
         EXPECT_EQ(0, m.Calls("SetFindListW"));
         m.ClosePanel(panel);
         m.ExpectNoBlockLeft();
       }},

      // ---- 31 GetCustomDataW, 32 FreeCustomDataW ---------------------------------------------
      {"GetCustomDataW", "null name and result",
       [](Matrix& m) { EXPECT_EQ(0, m.Export2("GetCustomDataW", nullptr, nullptr)); }},
      NullRecord("FreeCustomDataW", nullptr, 0, false),

      // ---- 33 psi2.DefDlgProc, 34 psi2.SendDlgMessage -----------------------------------------
      {"psi2.DefDlgProc", "dialog never handed out",
       [](Matrix& m) {
         // Not a dialog of this plugin: taken for a host dialog handle and
         // passed to the host, which knows no such dialog.
         EXPECT_EQ(0, m.psi->DefDlgProc(kNeverHandedOut, far2::DM_GETTEXTPTR, 0, 0));
         // A result of 0 could also come from a refusal inside Kestrix; the recorded call shows
         // that the host was really asked.
         EXPECT_TRUE(m.HostCalled("DefDlgProc"));
       }},
      {"psi2.SendDlgMessage", "dialog never handed out",
       [](Matrix& m) {
         // A known text to compare with afterwards: a failed query must not write into the
         // caller's buffer, not even an empty string.
         wchar_t text[16] = L"unchanged";
         EXPECT_EQ(0, m.psi->SendDlgMessage(kNeverHandedOut, far2::DM_GETTEXTPTR, 0, (LONG_PTR)text));
         EXPECT_STREQ(L"unchanged", text);
         EXPECT_TRUE(m.HostCalled("SendDlgMessage")) << "taken for a host dialog handle";
       }},
      {"psi2.SendDlgMessage", "null dialog",
       [](Matrix& m) { EXPECT_EQ(0, m.psi->SendDlgMessage(nullptr, far2::DM_GETDLGDATA, 0, 0)); }},
      {"psi2.SendDlgMessage", "freed dialog",
       [](Matrix& m) {
         far2::FarDialogItem item = {};
         item.Type = far2::DI_TEXT;
         item.PtrData = L"t";
         HANDLE dlg = m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 20, 4, nullptr, &item, 1, 0, 0, nullptr, 7);
         ASSERT_NE(INVALID_HANDLE_VALUE, dlg);
         m.psi->DialogFree(dlg);
         // Creating and freeing the dialog may have called the host; those calls are dropped so
         // that the check below concerns the late message alone.
         m.ClearHostCalls();
         EXPECT_EQ(0, m.psi->SendDlgMessage(dlg, far2::DM_GETDLGDATA, 0, 0));
         // A freed dialog is told apart from a foreign handle: the foreign one in the row above is
         // passed to the host, this one is not.
         EXPECT_FALSE(m.HostCalled("SendDlgMessage"));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.SendDlgMessage", "unknown message and null data",
       [](Matrix& m) {
         far2::FarDialogItem item = {};
         item.Type = far2::DI_EDIT;
         item.PtrData = L"t";
         HANDLE dlg = m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 20, 4, nullptr, &item, 1, 0, 0, nullptr, 7);
         ASSERT_NE(INVALID_HANDLE_VALUE, dlg);
         // Here the dialog is real and only the message number is unknown.
         EXPECT_EQ(0, m.psi->SendDlgMessage(dlg, (int)kUnknownCommand, 0, 0));
         m.psi->SendDlgMessage(dlg, far2::DM_GETTEXTPTR, 0, 0);
         // The dialog has a single item, number 0, so 55 is out of range. The two text queries
         // have no expected value; the row asks that they return and leave nothing behind.
         m.psi->SendDlgMessage(dlg, far2::DM_GETTEXTPTR, 55, 0);
         m.psi->DialogFree(dlg);
         m.ExpectNoBlockLeft();
       }},

      {"psi2.SendDlgMessage", "every message number with null and zeroed data, items in and out of range",
       [](Matrix& m) {
         // The six items cover the kinds that carry data of their own: texts, lists and a
         // character buffer. Their arrays live in this lambda, so they outlast the dialog, which
         // is freed before it returns.
         far2::FarListItem entries[2] = {};
         entries[0].Text = L"first";
         entries[1].Text = L"second";
         far2::FarList list = {2, entries};
         far2::FarList list2 = {2, entries};
         // Four cells for the user control below: it spans columns 0 to 1 and rows 0 to 1, so 2 ×
         // 2 = 4.
         CHAR_INFO cells[4] = {};
         far2::FarDialogItem items[6] = {};
         items[0].Type = far2::DI_TEXT;
         items[0].PtrData = L"Text";
         items[1].Type = far2::DI_EDIT;
         items[1].X2 = 10;
         items[1].PtrData = L"edit";
         items[2].Type = far2::DI_CHECKBOX;
         items[2].PtrData = L"check";
         items[3].Type = far2::DI_LISTBOX;
         items[3].X2 = 10;
         items[3].Y2 = 3;
         items[3].ListItems = &list;
         items[4].Type = far2::DI_COMBOBOX;
         items[4].X2 = 10;
         items[4].ListItems = &list2;
         items[5].Type = far2::DI_USERCONTROL;
         items[5].X2 = 1;
         items[5].Y2 = 1;
         items[5].VBuf = cells;
         HANDLE dlg = m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 30, 10, nullptr, items, 6, 0, 0, nullptr, 0);
         ASSERT_NE(INVALID_HANDLE_VALUE, dlg);
         // Messages above 127 are not walked here; the row before tries one number far beyond
         // them.
         for (int msg = 0; msg < 128; ++msg) {
           // DM_CLOSE asks for the dialog to end, while the messages that follow need it alive.
           if (msg == far2::DM_CLOSE || msg == far2::DM_KILLSAVESCREEN) continue;
           // Items 0 to 5 exist, and item 2, the checkbox, is left out. 6 is the first number past
           // the end, -1 and 1000 lie well outside.
           for (int item : {0, 1, 3, 4, 5, 6, -1, 1000}) {
             m.psi->SendDlgMessage(dlg, msg, item, 0);
             // A record of zeros: no counts, no pointers.
             alignas(8) BYTE zeros[512] = {};
             // The zeroed block is made anew in each round, so what one message writes into it
             // cannot become the input of the next.
             m.psi->SendDlgMessage(dlg, msg, item, reinterpret_cast<LONG_PTR>(zeros));
           }
         }
         // Freed before the instance ends, so that what the exit check measures is the instance's
         // own memory and not an open dialog.
         m.psi->DialogFree(dlg);
         // Item queries keep a buffer for the instance's next query; when the
         // instance ends, every block of it is back.
         m.ExitAndExpectEveryBlockBack();
       }},
      // ---- 35 psi2.ShowHelp, 36 SaveScreen, 37 RestoreScreen, 38 Text ----------------------
      {"psi2.ShowHelp", "null module and topic, unknown flags",
       [](Matrix& m) {
         // Null for both texts and every flag bit set. Nothing is filtered on the way, as the
         // single recorded host call shows.
         m.psi->ShowHelp(nullptr, nullptr, 0xFFFFFFFF);
         std::vector<simhost::HostCall> calls = m.HostCallsOf("ShowHelp");
         ASSERT_EQ(1u, calls.size()) << "the host answers";
       }},
      {"psi2.SaveScreen", "inverted rectangle",
       [](Matrix& m) {
         HANDLE h = m.psi->SaveScreen(50, 50, -10, -10);
         m.psi->RestoreScreen(h);
         // Passed to the host as given; its handle comes back to it.
         EXPECT_EQ(1u, m.HostCallsOf("SaveScreen").size());
         std::vector<simhost::HostCall> restored = m.HostCallsOf("RestoreScreen");
         ASSERT_EQ(1u, restored.size());
         ASSERT_FALSE(restored[0].args.empty());
         // Going through UINT_PTR widens the handle without its sign. A 32-bit handle with the top
         // bit set would otherwise compare as a negative number.
         EXPECT_EQ((long long)(UINT_PTR)h, restored[0].args[0].value);
       }},
      {"psi2.RestoreScreen", "null and never handed out",
       [](Matrix& m) {
         // The screen handle is the host's and crosses unchanged: the host
         // decides (null restores the whole screen in Far).
         m.psi->RestoreScreen(nullptr);
         m.psi->RestoreScreen(kNeverHandedOut);
         std::vector<simhost::HostCall> restored = m.HostCallsOf("RestoreScreen");
         // Both calls have to arrive, in the order they were made; the null one is not dropped as
         // if it meant nothing.
         ASSERT_EQ(2u, restored.size());
         EXPECT_EQ(0, restored[0].Int("hScreen"));
         EXPECT_EQ((long long)(UINT_PTR)kNeverHandedOut, restored[1].Int("hScreen"));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.Text", "null text, huge position",
       [](Matrix& m) {
         // Drawing returns nothing to check, so the row passes by coming back. The second call has
         // a real text and a colour value wider than a byte.
         m.psi->Text(0x7FFFFFFF, -5, 0x1F, nullptr);
         m.psi->Text(0, 0, 0x1FFFF, L"x");
       }},

      // ---- 39 psi2.Editor, 40 psi2.Viewer ----------------------------------------------------
      {"psi2.Editor", "null file name",
       [](Matrix& m) {
         int result = m.psi->Editor(nullptr, nullptr, 0, 0, -1, -1, 0, 0, 0, CP_ACP);
         // Accepts any of the three answers that report no editing session. A positive value would
         // say that an editor had been opened and closed.
         EXPECT_TRUE(result == 0 || result == -1 || result == -2) << result;
       }},
      {"psi2.Viewer", "null file name",
       [](Matrix& m) { EXPECT_EQ(0, m.psi->Viewer(nullptr, nullptr, 0, 0, -1, -1, 0, CP_ACP)); }},

      // ---- 41 psi2.Menu, 42 psi2.Message --------------------------------------------------------
      {"psi2.Menu", "count without items",
       [](Matrix& m) {
         // -1 is also what a cancelled menu gives, so a plugin handles the refusal like a user who
         // pressed Esc.
         EXPECT_EQ(-1, m.psi->Menu(m.psi->ModuleNumber, -1, -1, 0, 0, L"t", nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 5));
         EXPECT_FALSE(m.HostCalled("Menu"));
       }},
      {"psi2.Menu", "negative count with items",
       [](Matrix& m) {
         far2::FarMenuItem items[] = {{L"One", 0, 0, 0}};
         // The item itself is fine and readable; the count of -7 alone has to lead to the answer.
         EXPECT_EQ(-1, m.psi->Menu(m.psi->ModuleNumber, -1, -1, 0, 0, L"t", nullptr, nullptr, nullptr, nullptr,
                                   items, -7));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.Menu", "huge count with items",
       [](Matrix& m) {
         // One real item and a claimed 0x7FFFFFFF. The recorded calls show that the refusal comes
         // before the host sees a menu, and the block check that no half-made copy is left.
         far2::FarMenuItem* items = m.edge.Tail<far2::FarMenuItem>(1);
         items[0] = {L"One", 0, 0, 0};
         EXPECT_EQ(-1, m.psi->Menu(m.psi->ModuleNumber, -1, -1, 0, 0, L"t", nullptr, nullptr, nullptr, nullptr,
                                   items, 0x7FFFFFFF));
         EXPECT_FALSE(m.HostCalled("Menu"));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.Message", "count without items",
       [](Matrix& m) {
         // Four lines are announced, one of them as a button, with no array at all. The host must
         // not be handed a count over a null pointer.
         EXPECT_EQ(-1, m.psi->Message(m.psi->ModuleNumber, 0, nullptr, nullptr, 4, 1));
         EXPECT_FALSE(m.HostCalled("Message"));
       }},
      {"psi2.Message", "negative and huge counts",
       [](Matrix& m) {
         const wchar_t* items[] = {L"Title", L"Line"};
         EXPECT_EQ(-1, m.psi->Message(m.psi->ModuleNumber, 0, nullptr, items, -2, 0));
         // Message takes an array of string pointers, so it is the pointers that stand at the
         // edge. Both strings are good, but reading a third pointer would fault.
         const wchar_t** tail = m.edge.Tail<const wchar_t*>(2);
         tail[0] = L"Title";
         tail[1] = L"Line";
         EXPECT_EQ(-1, m.psi->Message(m.psi->ModuleNumber, 0, nullptr, tail, 1000000, 0));
         EXPECT_FALSE(m.HostCalled("Message"));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.Message", "all-in-one with a null text",
       [](Matrix& m) {
         // With this flag the items pointer is really one text with line breaks, and its count is
         // not used. The null therefore has to be caught as a text, not as an empty array.
         EXPECT_EQ(-1, m.psi->Message(m.psi->ModuleNumber, far2::FMSG_ALLINONE, nullptr, nullptr, 0, 0));
       }},
      // ---- 43 psi2.DialogInit, 44 DialogRun, 45 DialogFree ------------------------------------
      {"psi2.DialogInit", "count without items gives a dialog without items",
       [](Matrix& m) {
         HANDLE dlg = m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 20, 4, nullptr, nullptr, 3, 0, 0, nullptr, 9);
         ASSERT_NE(INVALID_HANDLE_VALUE, dlg);
         m.psi->SendDlgMessage(dlg, far2::DM_GETDLGDATA, 0, 0);  // makes the host's dialog
         m.psi->DialogRun(dlg);
         // Looks the argument up by its name, so the row does not depend on its place in the
         // host's parameter list.
         for (const simhost::HostCall& made : m.HostCallsOf("DialogInit"))
           for (const simhost::RecordedArg& a : made.args)
             if (a.name == "ItemsNumber") {
               EXPECT_EQ(0, a.value) << "never a count for a null array";
             }
         m.psi->DialogFree(dlg);
         m.ExpectNoBlockLeft();
       }},
      {"psi2.DialogInit", "huge count with items",
       [](Matrix& m) {
         far2::FarDialogItem* items = m.edge.Tail<far2::FarDialogItem>(1);
         memset(items, 0, sizeof(*items));
         // 0x10000000 is 2^28, and records of 16 bytes or more bring that to at least 4 GiB. On 32
         // bits the product no longer fits, so the size cannot be judged by multiplying alone.
         EXPECT_EQ(INVALID_HANDLE_VALUE, m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 20, 4, nullptr, items,
                                                          0x10000000, 0, 0, nullptr, 0));
         // The smallest overrun: one item is readable and two are claimed. No limit on large
         // counts would catch this; the memory itself has to be looked at.
         EXPECT_EQ(INVALID_HANDLE_VALUE,
                   m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 20, 4, nullptr, items, 2, 0, 0, nullptr, 0));
         EXPECT_FALSE(m.HostCalled("DialogInit"));
         // One trace line for each of the two refusals, so neither happens silently.
         EXPECT_EQ(2u, m.TraceCount(L"psi2.DialogInit: items"));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.DialogInit", "list item with a count larger than its array",
       [](Matrix& m) {
         far2::FarListItem* tail = m.edge.Tail<far2::FarListItem>(1);
         memset(tail, 0, sizeof(*tail));
         tail->Text = L"only";
         // The item is fine, but its nested list claims 100 entries over one readable entry. Lists
         // inside items need the same check as the item array.
         far2::FarList list = {100, tail};
         far2::FarDialogItem item = {};
         item.Type = far2::DI_LISTBOX;
         item.X2 = 10;
         item.Y2 = 5;
         item.ListItems = &list;
         HANDLE dlg = m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 20, 8, nullptr, &item, 1, 0, 0, nullptr, 0);
         // The row leaves open whether the dialog is made or refused. Either way, nothing may
         // remain after this line.
         if (dlg != INVALID_HANDLE_VALUE) m.psi->DialogFree(dlg);
         m.ExpectNoBlockLeft();
       }},
      {"psi2.DialogRun", "dialog never handed out",
       [](Matrix& m) {
         // Unlike SendDlgMessage, running a dialog does not take a foreign handle for the host's:
         // the host is not called.
         EXPECT_EQ(-1, m.psi->DialogRun(kNeverHandedOut));
         EXPECT_FALSE(m.HostCalled("DialogRun"));
       }},
      {"psi2.DialogFree", "never handed out and freed twice",
       [](Matrix& m) {
         // Both calls must do nothing. Damage done by freeing a foreign address would show in
         // TearDown, which validates the heap.
         m.psi->DialogFree(kNeverHandedOut);
         m.psi->DialogFree(nullptr);
         far2::FarDialogItem item = {};
         item.Type = far2::DI_TEXT;
         HANDLE dlg = m.psi->DialogInit(m.psi->ModuleNumber, -1, -1, 20, 4, nullptr, &item, 1, 0, 0, nullptr, 0);
         ASSERT_NE(INVALID_HANDLE_VALUE, dlg);
         m.psi->DialogFree(dlg);
         // The first free may rightly have reached the host, so its call is dropped before the
         // second one is judged.
         m.ClearHostCalls();
         m.psi->DialogFree(dlg);
         EXPECT_FALSE(m.HostCalled("DialogFree"));
         m.ExpectNoBlockLeft();
       }},

      // ---- 46 psi2.Control -------------------------------------------------------------------------
      {"psi2.Control", "unknown command",
       [](Matrix& m) {
         // As a Far 2 panel handle, INVALID_HANDLE_VALUE means the active panel, so the handle is
         // good and the command is the bad part.
         EXPECT_EQ(0, m.psi->Control(INVALID_HANDLE_VALUE, (int)kUnknownCommand, 0, 0));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.Control", "panel information into a null record",
       [](Matrix& m) { EXPECT_EQ(0, m.psi->Control(INVALID_HANDLE_VALUE, far2::FCTL_GETPANELINFO, 0, 0)); }},
      {"psi2.Control", "handle never handed out",
       [](Matrix& m) {
         // The reverse of the rows above: the command and the record are valid, and only the
         // handle is foreign.
         far2::PanelInfo pi = {};
         EXPECT_EQ(0, m.psi->Control(kNeverHandedOut, far2::FCTL_GETPANELINFO, 0, (LONG_PTR)&pi));
       }},

      {"psi2.Control", "every command number with null data",
       [](Matrix& m) {
         // In Far 2 the handles -1 and -2 name the active and the passive panel; together with the
         // foreign one this makes 64 × 3 = 192 calls. No answer is compared, since commands differ
         // in what they give.
         for (int command = 0; command < 64; ++command)
           for (HANDLE panel : {INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(-2), kNeverHandedOut})
             m.psi->Control(panel, command, 0, 0);
         m.ExpectNoBlockLeft();
       }},
      // ---- 47 GetDirList, 48 FreeDirList, 49 GetPluginDirList, 50 FreePluginDirList -----------
      {"psi2.GetDirList", "null folder and outputs",
       [](Matrix& m) {
         EXPECT_FALSE(m.psi->GetDirList(nullptr, nullptr, nullptr));
         // Starts as an address that cannot be read, with a count of 5, so any attempt to use the
         // old contents of the outputs would fault.
         far2::FAR_FIND_DATA* items = reinterpret_cast<far2::FAR_FIND_DATA*>(1);
         int count = 5;
         EXPECT_FALSE(m.psi->GetDirList(nullptr, &items, &count));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.FreeDirList", "null, never handed out",
       [](Matrix& m) {
         m.psi->FreeDirList(nullptr, 5);
         // A stack array, which the heap knows nothing about. Freeing it by its address would
         // damage the heap; it must be recognized as not handed out.
         far2::FAR_FIND_DATA local[2] = {};
         m.psi->FreeDirList(local, 2);
         m.ExpectNoBlockLeft();
       }},
      {"psi2.FreeDirList", "list freed twice, first with a count of the module's own",
       [](Matrix& m) {
         far2::FAR_FIND_DATA* items = nullptr;
         int count = 0;
         ASSERT_NE(0, m.psi->GetDirList(m.FolderPath().c_str(), &items, &count));
         ASSERT_NE(nullptr, items);
         // The folder holds the loaded plugin's files, so an empty list would mean that the
         // listing went wrong. The row needs a real count to compare with later.
         ASSERT_GT(count, 0);
         m.ClearHostCalls();
         // The plugin's count is 1000 too high. Kestrix has to go by the one it remembered, and
         // after this call the address must no longer be known.
         m.psi->FreeDirList(items, count + 1000);
         m.psi->FreeDirList(items, count);
         // The host gets its list back once, with the count it handed out.
         std::vector<simhost::HostCall> freed = m.HostCallsOf("FreeDirList");
         ASSERT_EQ(1u, freed.size());
         EXPECT_EQ(count, freed[0].Int("nItemsNumber"));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.GetPluginDirList", "handle never handed out",
       [](Matrix& m) {
         far2::PluginPanelItem* items = nullptr;
         int count = 0;
         // The first call has good outputs and a bad handle; the second has null outputs as well,
         // so that neither check depends on the other coming first.
         EXPECT_FALSE(m.psi->GetPluginDirList(m.psi->ModuleNumber, kNeverHandedOut, L"x", &items, &count));
         EXPECT_FALSE(m.psi->GetPluginDirList(m.psi->ModuleNumber, kNeverHandedOut, nullptr, nullptr, nullptr));
         m.ExpectNoBlockLeft();
       }},
      {"psi2.FreePluginDirList", "null, never handed out",
       [](Matrix& m) {
         m.psi->FreePluginDirList(nullptr, 3);
         // The same as for the plain folder list: a local array that no service gave out is left
         // alone.
         far2::PluginPanelItem local[2] = {};
         m.psi->FreePluginDirList(local, 2);
         m.ExpectNoBlockLeft();
       }},

      // ---- 51 CmpName, 52 GetMsg, 53 AdvControl -------------------------------------------------
      {"psi2.CmpName", "null pattern and name",
       [](Matrix& m) {
         EXPECT_EQ(0, m.psi->CmpName(nullptr, nullptr, 0));
         // "*" matches any name, so the 0 here is due to the null name and not to a pattern that
         // failed.
         EXPECT_EQ(0, m.psi->CmpName(L"*", nullptr, 1));
       }},
      {"psi2.GetMsg", "unknown module number and message",
       [](Matrix& m) {
         // Never null: an empty text for another module's number (the host
         // is not asked) and for messages the host has no text for.
         const wchar_t* other = m.psi->GetMsg(0x12345, 0);
         ASSERT_NE(nullptr, other);
         EXPECT_STREQ(L"", other);
         EXPECT_FALSE(m.HostCalled("GetMsg"));
         // Now with the plugin's own number, so the host is asked. It has no text for either id,
         // and the plugin still gets an empty string it can read.
         for (int id : {-1, 0x7FFFFFFF}) {
           const wchar_t* text = m.psi->GetMsg(m.psi->ModuleNumber, id);
           ASSERT_NE(nullptr, text);
           EXPECT_STREQ(L"", text);
         }
         EXPECT_TRUE(m.HostCalled("GetMsg"));
       }},
      {"psi2.AdvControl", "unknown command",
       [](Matrix& m) { EXPECT_EQ(0, m.psi->AdvControl(m.psi->ModuleNumber, (int)kUnknownCommand, nullptr)); }},
      {"psi2.AdvControl", "window information into a null record",
       [](Matrix& m) {
         // These are known commands that need a record, so an unknown-command check does not stop
         // them; each has to test the pointer itself.
         EXPECT_EQ(0, m.psi->AdvControl(m.psi->ModuleNumber, far2::ACTL_GETWINDOWINFO, nullptr));
         EXPECT_EQ(0, m.psi->AdvControl(m.psi->ModuleNumber, far2::ACTL_GETSHORTWINDOWINFO, nullptr));
         EXPECT_EQ(0, m.psi->AdvControl(m.psi->ModuleNumber, far2::ACTL_KEYMACRO, nullptr));
         EXPECT_EQ(0, m.psi->AdvControl(m.psi->ModuleNumber, far2::ACTL_POSTKEYSEQUENCE, nullptr));
       }},
      {"psi2.AdvControl", "every command number with null data",
       [](Matrix& m) {
         // Known and unknown numbers alike get null data. What counts is that the call returns and
         // the heap is as before, so no answer is compared.
         for (int command = 0; command < 64; ++command) {
           if (command == far2::ACTL_QUIT) continue;  // would end the host
           m.psi->AdvControl(m.psi->ModuleNumber, command, nullptr);
         }
         m.ExpectNoBlockLeft();
       }},
      {"psi2.AdvControl", "key sequence with a huge count",
       [](Matrix& m) {
         far2::KeySequence keys = {};
         // Two readable key codes at the edge against a claimed 0x7FFFFFFF. Times four bytes that
         // is 0x1FFFFFFFC, which is cut to 0xFFFFFFFC on 32 bits.
         DWORD* tail = m.edge.Tail<DWORD>(2);
         tail[0] = tail[1] = 'A';
         keys.Count = 0x7FFFFFFF;
         keys.Sequence = tail;
         EXPECT_EQ(0, m.psi->AdvControl(m.psi->ModuleNumber, far2::ACTL_POSTKEYSEQUENCE, &keys));
         m.ExpectNoBlockLeft();
       }},

      // ---- 54 ViewerControl, 55 EditorControl, 56 InputBox -----------------------------------
      {"psi2.ViewerControl", "unknown command and null record",
       [](Matrix& m) {
         EXPECT_EQ(0, m.psi->ViewerControl((int)kUnknownCommand, nullptr));
         // A known command this time, whose record would be filled in if it were not null.
         EXPECT_EQ(0, m.psi->ViewerControl(far2::VCTL_GETINFO, nullptr));
       }},
      {"psi2.EditorControl", "unknown command and null record",
       [](Matrix& m) {
         EXPECT_EQ(0, m.psi->EditorControl((int)kUnknownCommand, nullptr));
         // A query that fills a record and one that also reads from it both have to answer 0 for
         // null.
         EXPECT_EQ(0, m.psi->EditorControl(far2::ECTL_GETINFO, nullptr));
         EXPECT_EQ(0, m.psi->EditorControl(far2::ECTL_GETSTRING, nullptr));
       }},
      {"psi2.EditorControl", "every command number with null data",
       [](Matrix& m) {
         for (int command = 0; command < 64; ++command) {
           // Left out of the sweep because it closes the editor instead of querying it, as the
           // viewer's counterpart below does for the viewer.
           if (command == far2::ECTL_QUIT) continue;
           m.psi->EditorControl(command, nullptr);
         }
         m.ExpectNoBlockLeft();
       }},
      {"psi2.ViewerControl", "every command number with null data",
       [](Matrix& m) {
         for (int command = 0; command < 64; ++command) {
           if (command == far2::VCTL_QUIT) continue;
           m.psi->ViewerControl(command, nullptr);
         }
         m.ExpectNoBlockLeft();
       }},
      {"psi2.InputBox", "null texts and destination",
       [](Matrix& m) {
         EXPECT_EQ(0, m.psi->InputBox(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0));
         wchar_t out[4] = L"abc";
         // The prepared answer is far longer than the four characters of out, so the copy has to
         // be limited by something.
         m.AnswerInputBox(L"a much longer answer than fits");
         // A length of -5 read as unsigned would be 4294967291 and limit nothing, letting the
         // answer overwrite the stack behind out.
         m.psi->InputBox(L"t", nullptr, nullptr, nullptr, out, -5, nullptr, 0);
         m.ExpectNoBlockLeft();
       }},

      // ---- 57 PluginsControl, 58 FileFilterControl, 59 RegExpControl -----------------------
      {"psi2.PluginsControl", "unknown command",
       [](Matrix& m) { EXPECT_EQ(0, m.psi->PluginsControl(nullptr, (int)kUnknownCommand, 0, 0)); }},
      {"psi2.FileFilterControl", "unknown command, handle never handed out",
       [](Matrix& m) {
         EXPECT_EQ(0, m.psi->FileFilterControl(kNeverHandedOut, (int)kUnknownCommand, 0, 0));
         // A known command with a foreign handle, after an unknown one: freeing must not act on an
         // address that no filter was created at.
         EXPECT_EQ(0, m.psi->FileFilterControl(kNeverHandedOut, far2::FFCTL_FREEFILEFILTER, 0, 0));
       }},
      {"psi2.RegExpControl", "unknown command, handle never handed out",
       [](Matrix& m) {
         EXPECT_EQ(0, m.psi->RegExpControl(kNeverHandedOut, (int)kUnknownCommand, 0));
         EXPECT_EQ(0, m.psi->RegExpControl(kNeverHandedOut, far2::RECTL_FREE, 0));
         // Compiling needs both an expression object and a pattern; here both are null.
         EXPECT_EQ(0, m.psi->RegExpControl(nullptr, far2::RECTL_COMPILE, 0));
       }},

      // ---- 60..75 standard functions ------------------------------------------------------------
      {"fsf2.GetFileOwner", "null names and buffer",
       [](Matrix& m) { EXPECT_EQ(0, m.fsf->GetFileOwner(nullptr, nullptr, nullptr, 0)); }},
      {"fsf2.GetPathRoot", "null path and buffer",
       [](Matrix& m) {
         m.fsf->GetPathRoot(nullptr, nullptr, 0);
         wchar_t root[2] = L"x";
         // The root "C:\" needs three characters and a terminator, and the buffer has room for two
         // in all. One character and the terminator are what fits.
         m.fsf->GetPathRoot(L"C:\\some\\long\\path", root, 2);
         EXPECT_EQ(0, root[1]) << "the buffer's size is kept";
       }},
      {"fsf2.CopyToClipboard", "null text",
       [](Matrix& m) {
         m.fsf->CopyToClipboard(nullptr);
         m.ExpectNoBlockLeft();
       }},
      {"fsf2.PasteFromClipboard", "freed with DeleteBuffer",
       [](Matrix& m) {
         wchar_t* text = m.fsf->PasteFromClipboard();
         // The clipboard may be empty or hold no text, and then there is nothing to free.
         // Otherwise the text belongs to the caller until DeleteBuffer takes it back.
         if (text) m.fsf->DeleteBuffer(text);
         m.ExpectNoBlockLeft();
       }},
      {"fsf2.XLat", "null line, inverted range",
       [](Matrix& m) {
         EXPECT_EQ(nullptr, m.fsf->XLat(nullptr, 0, 5, 0));
         wchar_t line[] = L"abc";
         // The start lies behind the text's end and the end before its beginning. line[3] is the
         // terminator, and it must survive whatever is made of the range.
         m.fsf->XLat(line, 10, -3, 0);
         EXPECT_EQ(0, line[3]);
       }},
      {"fsf2.GetNumberOfLinks", "null name", [](Matrix& m) { EXPECT_EQ(0, m.fsf->GetNumberOfLinks(nullptr)); }},
      {"fsf2.FarRecursiveSearch", "null folder, mask and callback",
       [](Matrix& m) { m.fsf->FarRecursiveSearch(nullptr, nullptr, nullptr, 0, nullptr); }},
      {"fsf2.MkTemp", "null and too small buffers",
       [](Matrix& m) {
         EXPECT_EQ(0, m.fsf->MkTemp(nullptr, 0, nullptr));
         wchar_t small[3] = L"xx";
         // Three characters, terminator included, cannot hold a temporary file's name. The answer
         // is 0, not a cut name that would lead to another file.
         EXPECT_EQ(0, m.fsf->MkTemp(small, 3, L"KX"));
       }},
      {"fsf2.ProcessName", "null names",
       [](Matrix& m) { EXPECT_EQ(0, m.fsf->ProcessName(nullptr, nullptr, 0, 0 /* PN_CMPNAME */)); }},
      {"fsf2.MkLink", "null names", [](Matrix& m) { EXPECT_EQ(0, m.fsf->MkLink(nullptr, nullptr, 0)); }},
      {"fsf2.ConvertPath", "null source and buffer",
       [](Matrix& m) { EXPECT_EQ(0, m.fsf->ConvertPath(far2::CPM_FULL, nullptr, nullptr, 0)); }},
      {"fsf2.GetReparsePointInfo", "null names",
       [](Matrix& m) { EXPECT_EQ(0, m.fsf->GetReparsePointInfo(nullptr, nullptr, 0)); }},
      {"fsf2.GetCurrentDirectory", "null buffer asks for the size",
       [](Matrix& m) {
         // The same convention as the Windows function: with no buffer the result is the size
         // needed, so it must be above 0.
         DWORD need = m.fsf->GetCurrentDirectory(0, nullptr);
         EXPECT_GT(need, 0u);
         wchar_t small[2] = L"x";
         // No path fits into two characters, and the last of them must still be a terminator.
         m.fsf->GetCurrentDirectory(2, small);
         EXPECT_EQ(0, small[1]);
       }},
      {"fsf2.qsort", "null array, zero width, null comparer",
       [](Matrix& m) {
         m.fsf->qsort(nullptr, 5, 4, nullptr);
         int values[] = {3, 1, 2};
         // A width of zero would leave all elements at one address, and any step computed from it
         // would stand still.
         m.fsf->qsort(values, 3, 0, nullptr);
         m.fsf->qsort(values, 3, sizeof(int), nullptr);
         // Sorted, the array would begin with 1, so a 3 in front shows that nothing was moved.
         EXPECT_EQ(3, values[0]) << "nothing sorted without a comparer";
       }},
      {"fsf2.qsortex", "null array, zero width, null comparer",
       [](Matrix& m) {
         m.fsf->qsortex(nullptr, 5, 4, nullptr, nullptr);
         int values[] = {3, 1, 2};
         // Here the null comparer is the only thing wrong, and the extra user pointer is allowed
         // to be null.
         m.fsf->qsortex(values, 3, sizeof(int), nullptr, nullptr);
         EXPECT_EQ(3, values[0]);
       }},
      {"fsf2.bsearch", "null key, array and comparer",
       [](Matrix& m) {
         EXPECT_EQ(nullptr, m.fsf->bsearch(nullptr, nullptr, 5, 4, nullptr));
         int values[] = {1, 2, 3};
         int key = 2;
         // The key 2 is in the array, so null here means that no search took place and not that
         // the search found nothing.
         EXPECT_EQ(nullptr, m.fsf->bsearch(&key, values, 3, sizeof(int), nullptr));
       }},
  };
  return rows;
}

// The parameter is a row's index, not the row itself: the table stays in one place, and a number
// is enough for the test's name.
class BadInputMatrix : public Matrix, public ::testing::WithParamInterface<size_t> {};

// Runs one row against its own fixture. The panel opened afterwards catches damage that the row's
// own checks did not see, such as an instance that survived but no longer serves calls.
TEST_P(BadInputMatrix, Row) {
  const Row& row = Rows()[GetParam()];
  SCOPED_TRACE(std::string(row.slot) + ": " + row.input);
  row.check(*this);
  // After ExitFARW there is no instance left to open a panel, so the row's own checks are the last
  // word.
  if (plugin->exited) return;
  // The host and Kestrix carry on: the plugin's menu still opens a panel.
  HANDLE panel = OpenPanel();
  EXPECT_NE(nullptr, panel);
  if (panel) ClosePanel(panel);
}

// googletest accepts just letters, digits and underscores here and wants names to be unique. The
// index in front makes them so even if two rows share their texts. Row 0 becomes
// 0_KestrinGetProcAddressnullmoduleandname: spaces are filtered out, and so is the "_" between the
// two texts, since it passes through the same filter.
std::string RowName(const ::testing::TestParamInfo<size_t>& param) {
  const Row& row = Rows()[param.param];
  std::string name = std::to_string(param.param) + "_";
  for (const char* p : {row.slot, "_", row.input})
    for (; *p; ++p)
      if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) name += *p;
  return name;
}

// Range covers 0 up to, but not including, the row count, so a row added to the table becomes a
// test without a change here.
INSTANTIATE_TEST_SUITE_P(EverySlot, BadInputMatrix, ::testing::Range<size_t>(0, Rows().size()), RowName);

}  // namespace
}  // namespace e2e

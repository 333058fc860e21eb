#include "exception_guard.h"

namespace simhost {
namespace {

#if defined(__GNUC__) && defined(__i386__)

// An exception registration record followed by what the handler needs to
// come back to CallCatchingExceptions.
struct GuardFrame {
  void* next;
  void* handler;
  void* resume[5];  // __builtin_setjmp buffer
  volatile DWORD code;
};

extern "C" int __cdecl SimHostGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                           void*) {
  if (record->ExceptionFlags & (0x2 | 0x4)) return 1;  // unwinding: continue search
  GuardFrame* guard = static_cast<GuardFrame*>(frame);
  guard->code = record->ExceptionCode ? record->ExceptionCode : 1;
  RtlUnwind(frame, nullptr, record, nullptr);  // every frame above ours ends here
  __builtin_longjmp(guard->resume, 1);
}

// The thread information block, through its self pointer at fs:[0x18].
NT_TIB* ThreadBlock() {
  NT_TIB* tib;
  __asm__("movl %%fs:0x18, %0" : "=r"(tib));
  return tib;
}

DWORD GuardedCall(void (*fn)(void*), void* context) {
  GuardFrame guard;
  guard.code = 0;
  guard.handler = reinterpret_cast<void*>(&SimHostGuardHandler);
  NT_TIB* tib = ThreadBlock();
  guard.next = tib->ExceptionList;
  if (__builtin_setjmp(guard.resume) == 0) {
    *static_cast<void* volatile*>(static_cast<void*>(&tib->ExceptionList)) = &guard;
    fn(context);
  }
  *static_cast<void* volatile*>(static_cast<void*>(&ThreadBlock()->ExceptionList)) = guard.next;
  return guard.code;
}

#elif defined(_MSC_VER)

DWORD GuardedCall(void (*fn)(void*), void* context) {
  __try {
    fn(context);
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    return GetExceptionCode();
  }
  return 0;
}

#else
#error "structured exceptions are caught on 32-bit x86 with GCC or MSVC"
#endif

}  // namespace

DWORD CallCatchingExceptions(void (*fn)(void*), void* context) {
  return GuardedCall(fn, context);
}

}  // namespace simhost

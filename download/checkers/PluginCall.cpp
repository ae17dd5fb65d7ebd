#include "download/checkers/PluginCall.h"

// g++ has no __try/__except, so the guard is a small function of our own whose unwind data names
// an exception handler, the same arrangement the compiler of the other toolchain would emit for
// __except. The system calls that handler only for exceptions the plug-in left unhandled; a
// plug-in that catches its own exceptions internally never notices the guard. The handler
// unwinds the plug-in's frames (their own cleanups run) and resumes at the guard's landing
// point, which returns the fault marker instead of an answer.
#if !defined(__x86_64__)
#error "the plug-in call guard is written for x86-64 Windows"
#endif

namespace {
// Outside every value of the zero-extended low byte, so a fault cannot pass for an answer.
constexpr int kFaulted = 0x100;
}  // namespace

extern "C" {
int QuarrowGuardedPluginCall(TPluginPathQuery entry, const wchar_t* path);
extern const char QuarrowGuardedPluginCallLanding[];
EXCEPTION_DISPOSITION QuarrowPluginFaultHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                CONTEXT* context, DISPATCHER_CONTEXT* dispatch);
}

// rcx = entry, rdx = path. Only the low byte of the plug-in's result is kept: the contract's
// boolean is one byte and the rest of the register is whatever the plug-in left there.
asm(R"(
    .text
    .p2align 4
    .globl  QuarrowGuardedPluginCall
    .def    QuarrowGuardedPluginCall; .scl 2; .type 32; .endef
    .seh_proc QuarrowGuardedPluginCall
QuarrowGuardedPluginCall:
    subq    $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler QuarrowPluginFaultHandler, @except
    movq    %rcx, %rax
    movq    %rdx, %rcx
    callq   *%rax
    movzbl  %al, %eax
    .globl  QuarrowGuardedPluginCallLanding
QuarrowGuardedPluginCallLanding:
    addq    $40, %rsp
    retq
    .seh_endproc
)");

// Runs during the search for a handler: the exception has passed every frame of the plug-in.
// RtlUnwindEx does not return; it resumes the guard at its landing point with kFaulted in rax.
extern "C" EXCEPTION_DISPOSITION QuarrowPluginFaultHandler(EXCEPTION_RECORD* record,
                                                           void* establisherFrame, CONTEXT*,
                                                           DISPATCHER_CONTEXT* dispatch) {
  if (IS_UNWINDING(record->ExceptionFlags)) return ExceptionContinueSearch;
  RtlUnwindEx(establisherFrame, const_cast<char*>(QuarrowGuardedPluginCallLanding), record,
              reinterpret_cast<void*>(static_cast<ULONG_PTR>(kFaulted)), dispatch->ContextRecord,
              dispatch->HistoryTable);
  return ExceptionContinueSearch;
}

TPluginAnswer CallPlugin(TPluginPathQuery entry, const wchar_t* path) {
  int result = QuarrowGuardedPluginCall(entry, path);
  if (result == kFaulted) return {true, false};
  return {false, result != 0};
}

// OOTHREADHOOK: the thread entry through which an object's method runs on a
// new thread.  The starter fills a heap record; the hook calls the method,
// frees the record whatever happens, and lets the thread end.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vantrel {

// A method of an object taking one object argument (SENDER).
using TQJThreadHook = std::function<void(void* SENDER)>;

struct TOOTRICK {
  void* THREADHANDLE = nullptr;  // not used by the hook
  TQJThreadHook OOFUNC;
  void* SENDERPARAMETER = nullptr;
};
using POOTRICK = TOOTRICK*;

// Calls Trick->OOFUNC(Trick->SENDERPARAMETER); an exception it raises is
// swallowed (it ends only this thread).  Frees Trick; returns 0.
int32_t OOTHREADHOOK(POOTRICK Trick);

// Starts a detached thread running OOTHREADHOOK over a new record; False
// (record freed) when the thread cannot be created.
bool STARTOOTHREAD(TQJThreadHook Func, void* Sender);
// The same with a stack of StackSize bytes (0: the platform's default);
// when the thread cannot be created, Error (when given) receives the
// platform's error number.
bool STARTOOTHREAD(TQJThreadHook Func, void* Sender, std::size_t StackSize, int* Error);

}  // namespace vantrel

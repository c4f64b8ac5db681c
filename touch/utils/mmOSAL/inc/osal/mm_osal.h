// OS abstraction: recursive locks, signal queues, named threads, restart.
// Results: 0 for success, 1 for a failed call, unless noted.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "rovo.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void* MM_HANDLE;

#define MM_MAX_THREADS 12
#define MM_THREAD_NAME_LEN 64

typedef struct MM_SignalQ {
    MM_HANDLE mMutex;
    uint32_t nWaitMask;
    uint8_t nLastSigIdx;
    // Bits set through MM_SignalQ_Set and not yet taken, read atomically by
    // the wait's short look before sleeping. A hint only: the signal itself
    // decides what the wait returns.
    uint32_t nPendingHint;
    // Monotonic time of the latest MM_SignalQ_Set, and whether the last wait
    // had its signal within the look's span: then the next one looks first.
    uint64_t nLastSetNs;
    uint8_t bLookFirst;
    rovo_signal mSignalHdl;
} MM_SignalQ;

typedef struct MM_Thread {
    rovo_thread_t m_threadID;
    char sName[MM_THREAD_NAME_LEN];
    uint32_t nStackSize;
    void* pStackStart;
} MM_Thread;

typedef struct MM_Thread_List {
    uint32_t nNumThreads;
    uint8_t sErrThread[MM_MAX_THREADS];
    MM_Thread* aThreadHandle[MM_MAX_THREADS];
} MM_Thread_List;

typedef int (*MM_ThreadStartFn)(void*);

int MM_CriticalSection_Create(MM_HANDLE* phLock);
int MM_CriticalSection_Create_uImg(MM_HANDLE* phLock);
int MM_CriticalSection_Release(MM_HANDLE hLock);
int MM_CriticalSection_Release_uImg(MM_HANDLE hLock);
int MM_CriticalSection_Enter(MM_HANDLE hLock);
int MM_CriticalSection_Leave(MM_HANDLE hLock);
// 1 when taken, -1 when held elsewhere, 0 for NULL.
int MM_CriticalSection_TryEnter(MM_HANDLE hLock);

int MM_SignalQ_Create(MM_HANDLE* phSignalQ);
int MM_SignalQ_Create_uImg(MM_HANDLE* phSignalQ);
int MM_SignalQ_Release(MM_HANDLE hSignalQ);
int MM_SignalQ_Release_uImg(MM_HANDLE hSignalQ);
int MM_SignalQ_Set(MM_HANDLE hSignalQ, uint32_t nBits);
int MM_SignalQ_Reset(MM_HANDLE hSignalQ, uint32_t nBits);
// 0 with one bit in *nSignal; 1 for NULL or a cancelled wait (*nSignal = 32).
int MM_SignalQ_Wait(MM_HANDLE hSignalQ, uint32_t* nSignal);
int MM_SignalQ_WaitMaskUpdate(MM_HANDLE hSignalQ, uint32_t nMask);

int MM_Thread_CreateEx(int nPriority, int nSuspend, MM_ThreadStartFn pfnStart, void* pArg,
                       unsigned int dwStackSize, const char* pName, MM_HANDLE* phThread);
int MM_Thread_CreateEx_uImg(int nPriority, int nSuspend, MM_ThreadStartFn pfnStart, void* pArg,
                            unsigned int dwStackSize, const char* pName, MM_HANDLE* phThread);
int MM_Thread_Create(int nPriority, int nSuspend, MM_ThreadStartFn pfnStart, void* pArg,
                     unsigned int dwStackSize, MM_HANDLE* phThread);
int MM_Thread_Release(MM_HANDLE hThread);
int MM_Thread_Release_uImg(MM_HANDLE hThread);
int MM_Thread_Join(MM_HANDLE hThread, int* pnExitCode);
int MM_Thread_Exit(MM_HANDLE hThread, int nExitCode);
int MM_Thread_Suspend(MM_HANDLE hThread, int* pnSuspCount);
int MM_Thread_Resume(MM_HANDLE hThread, int* pnSuspCount);
int MM_Thread_GetPriority(MM_HANDLE hThread, int* pnPriority);
int MM_Thread_SetPriority(MM_HANDLE hThread, int nPriority);
int MM_Thread_GetCurrent(MM_HANDLE* phThread);
int MM_Thread_Compare(MM_HANDLE hThread1, MM_HANDLE hThread2);
int MM_Thread_CheckCorruption(void);

// Read by the stack check and by tests.
const MM_Thread_List* MM_Thread_GetList(void);

int MM_ErrTriggerPDRestart(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Holds an OS-abstraction lock for a scope. A NULL handle is a no-op, so a
// caller that may run before or after the lock exists needs no check.
class MM_ScopedLock {
  public:
    explicit MM_ScopedLock(MM_HANDLE hLock) : mLock(hLock) {
        if (mLock != NULL && MM_CriticalSection_Enter(mLock) != 0) mLock = NULL;
    }
    ~MM_ScopedLock() { unlock(); }
    MM_ScopedLock(const MM_ScopedLock&) = delete;
    MM_ScopedLock& operator=(const MM_ScopedLock&) = delete;

    // True while the lock is held: false for a NULL handle, a failed enter
    // or after unlock().
    bool held() const { return mLock != NULL; }

    // Leaves early, before the scope ends; the destructor then does nothing.
    void unlock() {
        if (mLock != NULL) MM_CriticalSection_Leave(mLock);
        mLock = NULL;
    }

  private:
    MM_HANDLE mLock;
};
#endif

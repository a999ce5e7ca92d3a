// Thread states and the exception classes of the managed-thread layer, with
// the texts of its messages.
#pragma once

#include "KxTypes.h"

namespace kx {

// The state of a managed thread, computed when asked for.
enum TMTThreadStatus { tsInitializing, tsWaiting, tsRunning, tsTerminating, tsFinished };
VCL_DECLARE_ENUM(TMTThreadStatus)

// Misuse of the layer: wrong thread, unknown ticket, wrong state, failed waits.
VCL_DECLARE_EXCEPTION(EMTThreadError, EThread)
// Raised in a managed thread whose termination was requested, at its next
// CheckTerminate or managed wait; the layer swallows it at the thread's top.
VCL_DECLARE_EXCEPTION(EMTTerminateError, EAbort)

inline constexpr const char* RsECheckTerminateCalledByWrongThread =
    "CheckTerminate may only be called by the thread itself";
inline constexpr const char* RsEThreadNotInitializedOrWaiting =
    "The thread has already run: a managed thread runs once";
inline constexpr const char* RsECannotChangeNameOfOtherActiveThread =
    "Cannot rename another thread while it is active";
inline constexpr const char* RsEReleaseOfUnusedTicket = "Release of a ticket that is not in use: ";
inline constexpr const char* RsECurThreadIsPartOfManager =
    "The calling thread belongs to this manager and cannot wait for itself";
inline constexpr const char* RsEWaitForSelf = "A managed thread cannot wait for itself";
inline constexpr const char* RsESemaphoreFailure = "Wait on a synchronisation object failed";
inline constexpr const char* RsESemaphoreAbandoned = "Synchronisation object abandoned";
inline constexpr const char* RsEThreadAbandoned = "Thread terminate signal abandoned";
inline constexpr const char* RsEMethodOnlyForMainThread = "%s may only be called by the main thread";
inline constexpr const char* RsEMethodOnlyForManagedThread = "%s may only be called by a managed thread";
inline constexpr const char* RsEMainThreadWaitTimedOut =
    "%s: nothing moved within the main thread's time limit";
inline constexpr const char* RsENoThreadManager = "No thread manager assigned";
inline constexpr const char* RsEOperatorNotAvailable =
    "Operation not available while the thread is running";
inline constexpr const char* RsECannotChangePropertySection =
    "Cannot change the section's properties once it is in use";
inline constexpr const char* RsECannotChangePropertyBuffer =
    "Cannot change the buffer's size once it is in use";
inline constexpr const char* SPropertyOutOfRange = "%s property out of range";

// The message text with %s replaced by Arg.
String MTFormat(const char* Text, const String& Arg);

}  // namespace kx

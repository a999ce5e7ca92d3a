// The Classes unit: persistent objects and components, lists and string
// lists, collections, streams, form-resource streaming and threads.
#pragma once

#include "Classes.Component.h"
#if __has_include("Classes.Lists.h")
#include "Classes.Lists.h"
#endif
#if __has_include("Classes.Streams.h")
#include "Classes.Streams.h"
#endif
#include "Classes.Streaming.h"
#if __has_include("Classes.Threads.h")
#include "Classes.Threads.h"
#endif

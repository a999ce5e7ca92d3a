// The Classes unit: persistent objects and components, lists and string
// lists, collections, streams, form-resource streaming and threads.
#pragma once

#include "Classes.Component.h"
#include "Classes.Lists.h"
#include "Classes.Streams.h"
#include "Classes.Streaming.h"
#include "Classes.Threads.h"
